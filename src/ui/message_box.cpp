#include "ui/message_box.h"

#include <QApplication>
#include <QStringList>
#include <deque>

namespace sorvikan::ui {

namespace {

// GUI-thread only, like the boxes themselves.
std::deque<QMessageBox::StandardButton>& queuedAnswers() {
    static std::deque<QMessageBox::StandardButton> answers;
    return answers;
}

bool& unattended() {
    static bool on = false;
    return on;
}

QStringList& shownTexts() {
    static QStringList texts;
    return texts;
}

std::function<void(bool)>& aroundModal() {
    static std::function<void(bool)> hook;
    return hook;
}

int& modalDepth() {
    static int depth = 0;
    return depth;
}

QString title(QWidget* parent) {
    const QString name = QApplication::applicationDisplayName();
    if (!name.isEmpty()) return name;
    return parent ? parent->window()->windowTitle() : QString();
}

}  // namespace

QMessageBox::StandardButton MessageBox::ask(QWidget* parent, const QString& text,
                                            QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton,
                                            QMessageBox::Icon icon) {
    shownTexts().append(text);
    if (!queuedAnswers().empty()) {
        const QMessageBox::StandardButton answer = queuedAnswers().front();
        queuedAnswers().pop_front();
        return answer;
    }
    if (unattended()) return defaultButton;
    ModalScope modal;
    QMessageBox box(icon, title(parent), text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    const int result = box.exec();
    return static_cast<QMessageBox::StandardButton>(result);
}

void MessageBox::inform(QWidget* parent, const QString& text) {
    ask(parent, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Information);
}

void MessageBox::warn(QWidget* parent, const QString& text) {
    ask(parent, text, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
}

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer) {
    queuedAnswers().push_back(answer);
}

void MessageBox::setUnattended(bool on) {
    unattended() = on;
}

void MessageBox::clearAnswers() {
    queuedAnswers().clear();
}

QStringList MessageBox::shown() {
    return shownTexts();
}

void MessageBox::clearShown() {
    shownTexts().clear();
}

void MessageBox::setAroundModal(std::function<void(bool)> hook) {
    aroundModal() = std::move(hook);
}

MessageBox::ModalScope::ModalScope() {
    if (modalDepth()++ == 0 && aroundModal()) aroundModal()(true);
}

MessageBox::ModalScope::~ModalScope() {
    // A copy: the hook may be replaced while it runs.
    if (--modalDepth() == 0 && aroundModal()) {
        const std::function<void(bool)> hook = aroundModal();
        hook(false);
    }
}

}  // namespace sorvikan::ui

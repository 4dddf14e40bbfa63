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

QString title(QWidget* parent) {
    const QString name = QApplication::applicationDisplayName();
    if (!name.isEmpty()) return name;
    return parent ? parent->window()->windowTitle() : QString();
}

}  // namespace

QMessageBox::StandardButton MessageBox::ask(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon) {
    shownTexts().append(text);
    if (!queuedAnswers().empty()) {
        const QMessageBox::StandardButton answer = queuedAnswers().front();
        queuedAnswers().pop_front();
        return answer;
    }
    if (unattended()) return defaultButton;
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

void MessageBox::setNextAnswer(QMessageBox::StandardButton answer) { queuedAnswers().push_back(answer); }

void MessageBox::setUnattended(bool on) { unattended() = on; }

void MessageBox::clearAnswers() { queuedAnswers().clear(); }

QStringList MessageBox::shown() { return shownTexts(); }

void MessageBox::clearShown() { shownTexts().clear(); }

}  // namespace sorvikan::ui

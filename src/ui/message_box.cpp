/*
 * Sends every message box through one process-wide ModalSeam. Each text is recorded first. A
 * queued answer is returned without showing anything, and an unattended run returns the default
 * button; only otherwise does a real QMessageBox run through exec. ModalScope counts the nested
 * modal boxes, so the around-modal hook hears true when the first one opens and false only once
 * the last one has closed. inform and warn are ask with a single Ok button.
 */
#include "ui/message_box.h"

#include <QApplication>

#include "ui/modal_seam.h"

namespace sorvikan::ui {

namespace {

ModalSeam<QMessageBox::StandardButton>& seam() {
    static ModalSeam<QMessageBox::StandardButton> boxes;
    return boxes;
}

std::function<void(bool)>& aroundModal() {
    static std::function<void(bool)> hook;
    return hook;
}

// Count of live ModalScopes. A box opened while another is still in exec brings it to 2, and the
// hook is not told false until it falls back to 0.
int& modalDepth() {
    static int depth = 0;
    return depth;
}

// The application's display name comes first; without one, the title of the parent's top-level
// window; without a parent, an empty title.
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
    // Recorded before any queued answer is taken, so shown() also lists boxes that were answered
    // without appearing.
    seam().record(text);
    if (const auto answer = seam().takeNext()) return *answer;
    // With the default NoButton, an unattended box answers NoButton.
    if (seam().unattended()) return defaultButton;
    // Only a box that really appears holds the scope; queued and unattended answers never call the
    // around-modal hook.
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
    seam().queue(answer);
}

void MessageBox::setUnattended(bool on) {
    seam().setUnattended(on);
}

void MessageBox::clearAnswers() {
    seam().clearQueue();
}

QStringList MessageBox::shown() {
    return seam().recorded();
}

void MessageBox::clearShown() {
    seam().clearRecord();
}

void MessageBox::setAroundModal(std::function<void(bool)> hook) {
    aroundModal() = std::move(hook);
}

MessageBox::ModalScope::ModalScope() {
    // Post-increment, so the hook runs only on the step from 0 to 1.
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

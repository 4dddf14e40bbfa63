#include "ui/dialog_runner.h"

#include <deque>

namespace sorvikan::ui {

namespace {

// GUI-thread only, like the dialogs themselves.
std::deque<DialogRunner::Action>& queuedActions() {
    static std::deque<DialogRunner::Action> actions;
    return actions;
}

bool& unattended() {
    static bool on = false;
    return on;
}

QStringList& openedNames() {
    static QStringList names;
    return names;
}

}  // namespace

int DialogRunner::exec(QDialog& dialog) {
    openedNames().append(dialog.objectName());
    if (!queuedActions().empty()) {
        Action action = std::move(queuedActions().front());
        queuedActions().pop_front();
        dialog.setResult(QDialog::Rejected);
        action(dialog);
        return dialog.result();
    }
    if (unattended()) {
        dialog.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return dialog.exec();
}

void DialogRunner::setNextAction(Action action) {
    queuedActions().push_back(std::move(action));
}

void DialogRunner::clearActions() {
    queuedActions().clear();
}

void DialogRunner::setUnattended(bool on) {
    unattended() = on;
}

QStringList DialogRunner::opened() {
    return openedNames();
}

void DialogRunner::clearOpened() {
    openedNames().clear();
}

}  // namespace sorvikan::ui

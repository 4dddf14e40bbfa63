/*
 * Runs panel dialogs the way MessageBox runs its boxes: queued hooks, oldest first, stand in for
 * exec; an unattended run cancels; otherwise exec.
 */
#include "ui/panels/dialog_runner.h"

#include <deque>

namespace sorvikan::ui {

namespace {

std::deque<PanelDialogRunner::Hook>& hooks() {
    static std::deque<PanelDialogRunner::Hook> queue;
    return queue;
}

bool& unattended() {
    static bool on = false;
    return on;
}

}  // namespace

int PanelDialogRunner::run(QDialog& dialog) {
    if (!hooks().empty()) {
        Hook hook = std::move(hooks().front());
        hooks().pop_front();
        // Preset so that a hook which neither accepts nor rejects counts as a cancel.
        dialog.setResult(QDialog::Rejected);
        hook(dialog);
        return dialog.result();
    }
    if (unattended()) return QDialog::Rejected;
    return dialog.exec();
}

void PanelDialogRunner::setNext(Hook hook) {
    hooks().push_back(std::move(hook));
}

void PanelDialogRunner::clear() {
    hooks().clear();
}

void PanelDialogRunner::setUnattended(bool on) {
    unattended() = on;
}

}  // namespace sorvikan::ui

/*
 * Sends every modal dialog through one shared ModalSeam. The seam records each dialog's object
 * name, and it can supply a queued action or an unattended refusal in place of the real exec().
 */
#include "ui/dialog_runner.h"

#include "ui/modal_seam.h"

namespace sorvikan::ui {

namespace {

ModalSeam<DialogRunner::Action>& seam() {
    static ModalSeam<DialogRunner::Action> dialogs;
    return dialogs;
}

}  // namespace

int DialogRunner::exec(QDialog& dialog) {
    seam().record(dialog.objectName());
    if (std::optional<Action> action = seam().takeNext()) {
        // The result is preset to Rejected, so an action that neither accepts nor rejects still
        // returns Rejected.
        dialog.setResult(QDialog::Rejected);
        (*action)(dialog);
        return dialog.result();
    }
    if (seam().unattended()) {
        dialog.setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return dialog.exec();
}

void DialogRunner::setNextAction(Action action) {
    seam().queue(std::move(action));
}

void DialogRunner::clearActions() {
    seam().clearQueue();
}

void DialogRunner::setUnattended(bool on) {
    seam().setUnattended(on);
}

QStringList DialogRunner::opened() {
    return seam().recorded();
}

void DialogRunner::clearOpened() {
    seam().clearRecord();
}

}  // namespace sorvikan::ui

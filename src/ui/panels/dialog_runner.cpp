#include "ui/panels/dialog_runner.h"

#include <deque>

namespace sorvikan::ui {

namespace {

std::deque<DialogRunner::Hook>& hooks() {
    static std::deque<DialogRunner::Hook> queue;
    return queue;
}

bool& unattended() {
    static bool on = false;
    return on;
}

}  // namespace

int DialogRunner::run(QDialog& dialog) {
    if (!hooks().empty()) {
        Hook hook = std::move(hooks().front());
        hooks().pop_front();
        dialog.setResult(QDialog::Rejected);
        hook(dialog);
        return dialog.result();
    }
    if (unattended()) return QDialog::Rejected;
    return dialog.exec();
}

void DialogRunner::setNext(Hook hook) {
    hooks().push_back(std::move(hook));
}

void DialogRunner::clear() {
    hooks().clear();
}

void DialogRunner::setUnattended(bool on) {
    unattended() = on;
}

}  // namespace sorvikan::ui

#pragma once

// The panels' own modal dialogs run through here, so that tests can fill a dialog in and press
// its buttons instead of a person (queued hooks are taken first, in order).

#include <QDialog>
#include <functional>

namespace sorvikan::ui {

class PanelDialogRunner {
public:
    // Sets the dialog's fields and then calls accept() or reject() on it.
    using Hook = std::function<void(QDialog&)>;

    // exec(), or the next queued hook; the dialog's result either way.
    static int run(QDialog& dialog);
    static void setNext(Hook hook);
    static void clear();
    // Tests: with no hook queued a dialog is cancelled instead of shown.
    static void setUnattended(bool on);
};

}  // namespace sorvikan::ui

#pragma once

// Every modal dialog of the desktop program opens through here, so that tests can act in place
// of the user: a queued action receives the dialog (already built and filled) instead of exec(),
// fills it in and ends it with accept() or reject().

#include <QDialog>
#include <QStringList>
#include <functional>

namespace sorvikan::ui {

class DialogRunner {
public:
    // Plays the user: sets the dialog's fields, then accept() or reject() (or leaves it
    // rejected).
    using Action = std::function<void(QDialog&)>;

    // exec(), or the next queued action; the dialog's result either way.
    static int exec(QDialog& dialog);

    // Test seam: the next dialogs are not shown; the queued actions play the user, in order.
    static void setNextAction(Action action);
    static void clearActions();
    // With no queued action an unattended run closes every dialog as cancelled, unshown. The
    // test program runs unattended: nobody could answer a dialog there.
    static void setUnattended(bool on);
    // Dialogs opened since the last clearOpened(), by object name, oldest first.
    static QStringList opened();
    static void clearOpened();
};

}  // namespace sorvikan::ui

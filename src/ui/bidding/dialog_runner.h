#pragma once

// Every modal dialog of the bid commands opens through here, so that tests can act in place of
// the user: a queued action receives the dialog (already built and filled) instead of exec(),
// and returns what exec() would have (QDialog::Accepted or Rejected).

#include <QDialog>
#include <functional>

namespace sorvikan::ui {

class DialogRunner {
public:
    using Action = std::function<int(QDialog&)>;

    static int exec(QDialog& dialog);

    // Test seam: the next dialog is not shown; the action plays the user.
    static void setNextAction(Action action);
    static void clearActions();
    // With no queued action an unattended run closes every dialog as cancelled, unshown.
    static void setUnattended(bool on);
    // Dialogs that were opened since the last clearOpened(), by object name, oldest first.
    static QStringList opened();
    static void clearOpened();
};

}  // namespace sorvikan::ui

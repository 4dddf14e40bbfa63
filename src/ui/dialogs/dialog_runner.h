#pragma once

// The dialogs of the commands are modal. Tests replace the modal loop with a function that
// fills the dialog in and ends it, so a command can be driven end to end without a person.

#include <QDialog>
#include <functional>
#include <vector>

namespace sorvikan::ui {

using DialogScript = std::function<void(QDialog&)>;

// exec(), or the test's script followed by the dialog's result.
int runDialog(QDialog& dialog);
// Test seam: the next dialogs are handed to these scripts in order instead of being shown. A
// dialog with no script left is rejected unshown when running unattended or on the offscreen
// platform.
void setDialogScripts(std::vector<DialogScript> scripts);
void setDialogsUnattended(bool on);
// How many dialogs the scripts were given since the last setDialogScripts.
int scriptedDialogCount();

}  // namespace sorvikan::ui

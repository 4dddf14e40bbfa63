/*
 * Runs a modal dialog with exec(), or hands it to the next queued test script when scripts are
 * queued or nobody can answer. The script queue, the unattended flag and the count are state
 * shared by these four functions. setDialogScripts replaces the queue and resets the count.
 */
#include "ui/dialogs/dialog_runner.h"

#include <QGuiApplication>
#include <deque>

namespace sorvikan::ui {
namespace {

bool g_unattended = false;
std::deque<DialogScript> g_scripts;
int g_count = 0;

// Nobody can answer a dialog on the offscreen platform (test runs): it would wait forever.
bool nobodyToAnswer() {
    return g_unattended || QGuiApplication::platformName() == QStringLiteral("offscreen");
}

}  // namespace

int runDialog(QDialog& dialog) {
    // Only an attended run with an empty queue goes through exec(). Every other call is counted,
    // including those rejected unshown.
    if (!nobodyToAnswer() && g_scripts.empty()) return dialog.exec();
    ++g_count;
    if (g_scripts.empty()) {
        dialog.reject();
        return dialog.result();
    }
    DialogScript script = std::move(g_scripts.front());
    g_scripts.pop_front();
    // A script that neither accepts nor rejects leaves this preset, so the call reports Rejected.
    dialog.setResult(QDialog::Rejected);
    script(dialog);
    return dialog.result();
}

void setDialogScripts(std::vector<DialogScript> scripts) {
    g_scripts.assign(std::make_move_iterator(scripts.begin()), std::make_move_iterator(scripts.end()));
    g_count = 0;
}

void setDialogsUnattended(bool on) { g_unattended = on; }

int scriptedDialogCount() { return g_count; }

}  // namespace sorvikan::ui

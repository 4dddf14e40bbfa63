#pragma once

// The file commands of the main window: new, open, save, save as, the recent-file list and the
// question about unsaved changes before the list is replaced or the program ends.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/list_owner.h"

class QMenu;

namespace sorvikan::ui {

class CommandTable;
class MainWindow;
struct AppContext;

class ListFileCommands : public QObject {
public:
    ListFileCommands(CommandTable& table, MainWindow& window, AppContext& context);

    // Opens a list file into the document, keeping the current list when the file cannot be
    // read; false (after telling why) on failure.
    bool open(const QString& path);
    // Writes the document to path; false (after telling why) on failure.
    bool saveTo(const QString& path);
    // Asks about unsaved changes; false when the user cancelled or the save failed.
    bool mayDiscard();
    // Keeps unsaved changes where nobody can be asked (the program is ending on a signal): into
    // the list's own file, else (a list never saved, or a file that cannot be written) into a
    // new file in spareFolder. path: the file written, empty when there was nothing to keep.
    struct Kept {
        bool ok = true;
        QString path;
    };
    Kept keepWithoutAsking(const QString& spareFolder);
    // Files dropped on the main window: the first is opened as a list file, after the question
    // about unsaved changes.
    void openDropped(const QStringList& paths);

    QString currentPath() const { return m_path; }
    void setCurrentPath(const QString& path);
    QStringList recentFiles() const;

    // Test seam for the file dialogs: given the dialog's kind (true for save) returns the chosen
    // path, empty for cancel.
    using FileChooser = std::function<QString(bool save)>;
    void setFileChooser(FileChooser chooser) { m_choose = std::move(chooser); }

    static constexpr int kRecentFiles = 10;

private:
    void rememberRecent(const QString& path);
    void fillRecentMenu();
    void updateTitle();
    QString choose(bool save);
    // The ownership of path for this program (the one held when it is already the list),
    // or null after telling the user who runs it.
    std::unique_ptr<core::ListOwnership> takeList(const QString& path);

    CommandTable& m_table;
    MainWindow& m_window;
    AppContext& m_context;
    QString m_path;
    QMenu* m_recentMenu = nullptr;
    FileChooser m_choose;
    // The open list belongs to this program while it is open: other processes hand no change
    // to it behind its back and run no second copy of it.
    std::unique_ptr<core::ListOwnership> m_ownership;
};

}  // namespace sorvikan::ui

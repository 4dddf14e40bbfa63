/*
 * Connects the main window's file commands to the document and to the list-file reader and writer.
 * It also keeps the window title and the recent-file list in step with the current path. Each
 * command that replaces the document first goes through mayDiscard, whose save runs through the
 * same saveTo as the save commands. open and saveTo claim the list through takeList before
 * touching the file and store that ownership in m_ownership when they succeed. On failure they
 * keep what was held before. The recent files live in the settings' "Recent File List" section as
 * File1 to File10.
 */
#include "ui/list_file_commands.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>

#include "core/atomic_file.h"
#include "core/cp932.h"
#include "core/list_file_reader.h"
#include "core/list_file_writer.h"
#include "core/settings.h"
#include "core/text_table.h"
#include "core/velto_doc.h"
#include "ui/app_context.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

std::filesystem::path nativePath(const QString& path) {
    // QFile::encodeName gives the path in the file-system encoding, so the std::filesystem path
    // names the same file Qt would use.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString failureText(const core::ListFileResult& result) {
    // A failed result is expected to carry a text id, which is dereferenced here; the detail, when
    // present, follows on its own line.
    std::string message(core::text(*result.textId));
    if (!result.detail.empty()) message += "\n" + result.detail;
    return fromEngine(message);
}

const QString kFilter = QStringLiteral("オークション一覧ファイル(*.qvl)");

}  // namespace

ListFileCommands::ListFileCommands(CommandTable& table, MainWindow& window, AppContext& context)
    : QObject(&window), m_table(table), m_window(window), m_context(context) {
    using namespace cmd;
    // The guard turns a drop that arrives after this object is gone into nothing.
    window.setFileDropHandler([self = QPointer<ListFileCommands>(this)](const QStringList& paths) {
        if (self) self->openDropped(paths);
    });
    table.setHandler(FileNew, [this] {
        if (!mayDiscard()) return;
        // The cleared document is marked unmodified and views are told of a general change; the
        // path and any ownership of the old list are dropped.
        m_context.doc.deleteContents();
        m_context.doc.setModified(false);
        m_context.doc.notify(nullptr, core::UpdateHint::General);
        setCurrentPath({});
        m_ownership.reset();
    });
    table.setHandler(FileOpen, [this] {
        if (!mayDiscard()) return;
        const QString path = choose(false);
        if (!path.isEmpty()) open(path);
    });
    table.setHandler(FileSave, [this] {
        // Save without a current path behaves like Save As.
        const QString path = m_path.isEmpty() ? choose(true) : m_path;
        if (!path.isEmpty()) saveTo(path);
    });
    table.setHandler(FileSaveAs, [this] {
        const QString path = choose(true);
        if (!path.isEmpty()) saveTo(path);
    });
    table.setHandler(AppExit, [this] { m_window.close(); });

    // The recent files hang below their entry as a sub-menu rebuilt whenever it opens.
    m_recentMenu = new QMenu(&m_window);
    QAction* recent = table.action(RecentFiles);
    recent->setMenu(m_recentMenu);
    connect(m_recentMenu, &QMenu::aboutToShow, this, [this] { fillRecentMenu(); });
    table.setHandler(
        RecentFiles, [] {}, [this](QAction& a) { a.setEnabled(!recentFiles().isEmpty()); });
    fillRecentMenu();
    updateTitle();
}

bool ListFileCommands::mayDiscard() {
    if (!m_context.doc.isModified()) return true;
    const QString name = m_path.isEmpty() ? fromEngine(core::CVeltoDoc::defaultTitle())
                                          : QFileInfo(m_path).fileName();
    const auto answer =
        MessageBox::ask(&m_window, QStringLiteral("%1 への変更を保存しますか?").arg(name),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // NoButton, a box closed without a choice, counts as cancel.
    if (answer == QMessageBox::Cancel || answer == QMessageBox::NoButton) return false;
    if (answer == QMessageBox::No) return true;
    const QString path = m_path.isEmpty() ? choose(true) : m_path;
    // Yes saves to the current file or to a chosen one; a cancelled file dialog or a failed save
    // both keep the document from being discarded.
    return !path.isEmpty() && saveTo(path);
}

ListFileCommands::Kept ListFileCommands::keepWithoutAsking(const QString& spareFolder) {
    if (!m_context.doc.isModified()) return {};
    // An unmodified document returns ok with an empty path; a list that has a file goes back to
    // that file first.
    if (!m_path.isEmpty() && saveTo(m_path)) return {true, m_path};
    // A name of its own beside nothing else: no list the user keeps there is overwritten.
    if (spareFolder.isEmpty() || !QDir().mkpath(spareFolder)) return {false, {}};
    // The name carries a timestamp to the second. If that file exists, suffixes -2 to -99 are
    // tried, and when all are taken nothing is written.
    const QString stem = QStringLiteral("unsaved-") +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString spare = QDir(spareFolder).filePath(stem + QStringLiteral(".qvl"));
    for (int n = 2; QFileInfo::exists(spare) && n < 100; ++n)
        spare = QDir(spareFolder).filePath(stem + QStringLiteral("-%1.qvl").arg(n));
    if (QFileInfo::exists(spare) || !saveTo(spare)) return {false, {}};
    // saveTo has set m_path to the spare file, so the returned path is where the changes went.
    return {true, m_path};
}

void ListFileCommands::openDropped(const QStringList& paths) {
    if (paths.isEmpty() || !mayDiscard()) return;
    open(paths.front());
}

std::unique_ptr<core::ListOwnership> ListFileCommands::takeList(const QString& path) {
    // The absolute path lets one file reached by different relative paths compare equal with the
    // held ownership.
    const std::filesystem::path list = nativePath(QFileInfo(path).absoluteFilePath());
    // The list already open is handed back instead of being claimed again; m_ownership stays empty
    // until the caller stores it back.
    if (m_ownership && m_ownership->list() == list) return std::move(m_ownership);
    auto claim = core::ListOwnership::claim(list, "sorvikan");
    switch (claim.outcome) {
        case core::ListOwnership::Outcome::Owned:
            return std::move(claim.ownership);
        case core::ListOwnership::Outcome::OwnedByOther:
            // Another process runs the list: the user is told who, and nothing is opened or
            // written.
            MessageBox::warn(&m_window, fromEngine(core::textf(core::TextId::ListRunElsewhere,
                                                               claim.owner.describe().c_str())));
            return nullptr;
        case core::ListOwnership::Outcome::Failed:
            break;
    }
    MessageBox::warn(&m_window, fromEngine(claim.error));
    return nullptr;
}

bool ListFileCommands::open(const QString& path) {
    auto ownership = takeList(path);
    if (!ownership) return false;
    // A file that cannot be read must not cost the list on screen: it is tried on a scratch
    // document first.
    {
        // The scratch document dies at the end of this block; only after a successful trial is the
        // file loaded again into the real document.
        core::CVeltoDoc scratch;
        const core::ListFileResult trial =
            core::loadListFile(scratch, nativePath(path), m_context.protector);
        if (!trial.ok) {
            // The list on screen stays, and stays this program's when it was the one asked for.
            if (!m_ownership && !m_path.isEmpty() &&
                ownership->list() == nativePath(QFileInfo(m_path).absoluteFilePath()))
                m_ownership = std::move(ownership);
            MessageBox::warn(&m_window, failureText(trial));
            return false;
        }
    }
    const core::ListFileResult result =
        core::loadListFile(m_context.doc, nativePath(path), m_context.protector);
    m_context.doc.notify(nullptr, core::UpdateHint::General);
    if (!result.ok) {
        MessageBox::warn(&m_window, failureText(result));
        // After the real load fails, the path is cleared so the title no longer names a file, and
        // the new ownership is released when it goes out of scope.
        setCurrentPath({});
        return false;
    }
    ownership->loaded();
    m_ownership = std::move(ownership);
    m_context.doc.setModified(false);
    setCurrentPath(QFileInfo(path).absoluteFilePath());
    rememberRecent(m_path);
    return true;
}

bool ListFileCommands::saveTo(const QString& path) {
    // Without a protector nothing is written and no message is shown.
    if (!m_context.protector) return false;
    auto ownership = takeList(path);
    if (!ownership) return false;
    ownership->loaded();
    // Called only after the list has been claimed.
    core::removeStaleTemporaries(nativePath(path));
    const core::ListFileResult result =
        core::saveListFile(m_context.doc, nativePath(path), *m_context.protector);
    if (!result.ok) {
        // The list stays in memory, modified, and keeps bidding; the user can save again.
        if (!m_ownership) m_ownership = std::move(ownership);
        MessageBox::warn(&m_window, failureText(result));
        return false;
    }
    // Saving under a new name releases the previous list's ownership as m_ownership is replaced.
    m_ownership = std::move(ownership);
    m_context.doc.setModified(false);
    setCurrentPath(QFileInfo(path).absoluteFilePath());
    rememberRecent(m_path);
    return true;
}

void ListFileCommands::setCurrentPath(const QString& path) {
    m_path = path;
    updateTitle();
}

void ListFileCommands::updateTitle() {
    const QString app = fromEngine(core::CVeltoDoc::defaultTitle());
    m_window.setWindowTitle(
        m_path.isEmpty() ? app : QFileInfo(m_path).fileName() + QStringLiteral(" - ") + app);
}

QStringList ListFileCommands::recentFiles() const {
    QStringList files;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const std::string entry =
            m_context.settings.getString("Recent File List", core::formatText("File%d", i), "");
        if (!entry.empty()) files.append(fromEngine(entry));
    }
    return files;
}

void ListFileCommands::rememberRecent(const QString& path) {
    QStringList files = recentFiles();
    // A path already listed moves to the front instead of appearing twice.
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFiles) files.removeLast();
    // All kRecentFiles keys are rewritten, emptying those past the list's end so no old entry
    // remains.
    for (int i = 0; i < kRecentFiles; ++i) {
        const std::string key = core::formatText("File%d", i + 1);
        if (i < files.size())
            m_context.settings.setString("Recent File List", key, toEngine(files[i]));
        else
            m_context.settings.setString("Recent File List", key, "");
    }
}

void ListFileCommands::fillRecentMenu() {
    m_recentMenu->clear();
    const QStringList files = recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        QAction* entry =
            m_recentMenu->addAction(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(path));
        connect(entry, &QAction::triggered, this, [this, path] {
            if (mayDiscard()) open(path);
        });
    }
}

QString ListFileCommands::choose(bool save) {
    // A chooser set for tests replaces both file dialogs.
    if (m_choose) return m_choose(save);
    const MessageBox::ModalScope modal;
    const QString start = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    if (!save) return QFileDialog::getOpenFileName(&m_window, QString(), start, kFilter);
    QString path = QFileDialog::getSaveFileName(&m_window, QString(),
                                                m_path.isEmpty() ? start : m_path, kFilter);
    // A name typed without a suffix gets .qvl; a name with any other suffix is kept as typed.
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".qvl");
    return path;
}

}  // namespace sorvikan::ui

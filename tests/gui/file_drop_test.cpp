#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTableView>
#include <QTemporaryDir>
#include <QUrl>

#include "core/clock.h"
#include "core/key_file_secret_protector.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "list_window_fixture.h"
#include "ui/app_context.h"
#include "ui/dnd/list_drag_drop.h"
#include "ui/list_file_commands.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

using namespace sorvikan;

namespace {

// Drops data on a widget of the window as the platform would; the action taken.
Qt::DropAction dropOn(QWidget* target, const QMimeData& data) {
    const QPoint at(20, 40);
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

class FileDropTest : public uitest::ListWindowFixture {
protected:
    static std::unique_ptr<QMimeData> files(const QStringList& paths) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }
};

TEST_F(FileDropTest, AListFileDroppedOnTheWindowOpensAfterTheQuestion) {
    ui::ListFileCommands commands(m_window->commands(), *m_window, m_context);
    ui::installListDragDrop(*m_window, m_context);
    ASSERT_TRUE(commands.saveTo(path("saved.qvl")));
    m_doc.insertAuction(m_doc.createAuction(core::AucItemCreation("c3")));
    m_doc.setModified(true);
    m_window->show();
    QApplication::processEvents();
    QWidget* list = m_window->listView().viewport();

    // Dropped on the list, the file goes past it to the window; the question comes after the
    // drop has returned, and Cancel keeps the list.
    auto saved = files({path("saved.qvl")});
    ui::MessageBox::setNextAnswer(QMessageBox::Cancel);
    ASSERT_EQ(dropOn(list, *saved), Qt::CopyAction);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_EQ(m_doc.auctions().size(), 3u);

    ui::MessageBox::setNextAnswer(QMessageBox::No);
    ASSERT_EQ(dropOn(list, *saved), Qt::CopyAction);
    QApplication::processEvents();
    EXPECT_EQ(m_doc.auctions().size(), 2u);
    EXPECT_EQ(m_doc.findAuction("c3"), nullptr);
    EXPECT_EQ(commands.currentPath(), path("saved.qvl"));
    EXPECT_FALSE(m_doc.isModified());

    // A file that is not a list is refused with a word, and the list stays.
    QFile other(path("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("hello");
    other.close();
    ui::MessageBox::clearShown();
    ASSERT_EQ(dropOn(list, *files({path("notes.txt")})), Qt::CopyAction);
    QApplication::processEvents();
    EXPECT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_EQ(m_doc.auctions().size(), 2u);
    EXPECT_EQ(commands.currentPath(), path("saved.qvl"));

    // A web address is still the list's: it is not opened as a file.
    auto web = std::make_unique<QMimeData>();
    web->setUrls({QUrl(QStringLiteral("http://elsewhere.example/x.qvl"))});
    ui::MessageBox::clearShown();
    dropOn(list, *web);
    QApplication::processEvents();
    EXPECT_EQ(commands.currentPath(), path("saved.qvl"));
    EXPECT_EQ(m_doc.auctions().size(), 2u);
}

TEST_F(FileDropTest, WithoutAHandlerTheWindowTakesNoFiles) {
    m_window->show();
    QApplication::processEvents();
    auto data = files({path("saved.qvl")});
    EXPECT_EQ(dropOn(m_window.get(), *data), Qt::IgnoreAction);
    {
        ui::ListFileCommands commands(m_window->commands(), *m_window, m_context);
        EXPECT_EQ(dropOn(m_window.get(), *data), Qt::CopyAction);
    }
    // The commands are gone before the drop is taken: nothing happens.
    QApplication::processEvents();
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
    EXPECT_EQ(m_doc.auctions().size(), 2u);
}

}  // namespace

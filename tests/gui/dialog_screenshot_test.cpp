// Pictures of the dialogs for a person to look at: written only when SORVIKAN_SHOTS_DIR names
// a folder.

#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

#include "dialog_test_fixture.h"
#include "gui_test_support.h"
#include "ui/dialogs/colour_picker_box.h"
#include "ui/dialogs/dlg_debug_item.h"
#include "ui/dialogs/dlg_edit_comment.h"
#include "ui/dialogs/dlg_edit_label.h"
#include "ui/dialogs/dlg_option.h"
#include "ui/dialogs/dlg_replace_image.h"
#include "ui/dialogs/history_combo_box.h"
#include "ui/qt_text.h"

using namespace sorvikan;

namespace {

// Fixture that skips every test unless a screenshot folder is configured, then saves grabbed
// widget images into that folder. It reuses the dialog fixture's document, settings and context.
class DialogScreenshot : public dialogtest::DialogCommandTest {
protected:
    void SetUp() override {
        m_folder = sorvikan::test::screenshotFolder();
        // GTEST_SKIP in SetUp ends the test before its body runs, so no picture is written and the
        // test is reported as skipped, not failed.
        if (m_folder.isEmpty()) GTEST_SKIP() << "SORVIKAN_SHOTS_DIR not set";
        // mkpath creates any missing parent folders and also succeeds when the folder already
        // exists.
        QDir().mkpath(m_folder);
    }
    // Shows the widget and lets queued events run so that layout and painting finish before the
    // grab. The result of save is checked, so a folder that cannot be written makes the test fail.
    void shoot(QWidget& widget, const char* name) {
        widget.show();
        QApplication::processEvents();
        EXPECT_TRUE(widget.grab().save(QDir(m_folder).filePath(QString::fromLatin1(name))));
    }
    QString m_folder;
};

TEST_F(DialogScreenshot, EveryDialog) {
    item("a1").Comment = "a";
    item("b2").Comment = "b";
    {
        ui::DlgEditComment dialog({&item("a1"), &item("b2")}, m_settings);
        shoot(dialog, "comment.png");
    }
    {
        core::LabelTable labels;
        // Cleared first, so the table holds only the one label appended next.
        labels.clear();
        labels.append({1, core::LabelTable::rgb(1, 2, 3), ui::toEngine(QStringLiteral("急ぎ"))});
        ui::DlgEditLabel dialog(labels, m_settings);
        shoot(dialog, "labels.png");
        // The popup is a window of its own, separate from the dialog, so it needs a grab of its
        // own. It is closed again before the dialog goes out of scope.
        dialog.picker(2).showPopup();
        QApplication::processEvents();
        dialog.picker(2).view()->window()->grab().save(
            QDir(m_folder).filePath(QStringLiteral("labels_popup.png")));
        dialog.picker(2).hidePopup();
    }
    {
        ui::DlgOption dialog(ui::OptionValues{}, m_settings);
        shoot(dialog, "options.png");
    }
    {
        // A solid 300×200 image is encoded as JPEG in memory, which gives the replace-image dialog
        // real image bytes to decode through the context's codec.
        QImage photo(300, 200, QImage::Format_RGB32);
        photo.fill(QColor(40, 120, 200));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG");
        ui::DlgReplaceImage dialog(jpeg.toStdString(), *m_context.codec, m_settings, {});
        shoot(dialog, "replace_image.png");
    }
    {
        core::AucItem& b2 = item("b2");
        b2.Title = ui::toEngine(QStringLiteral("古いカメラ 動作品"));
        // Gives the auction an end time, so the debug dialog has a date to show.
        b2.EndTime = core::OleDate::fromParts(2026, 12, 20, 22, 15, 30);
        ui::DlgDebugItem dialog(b2, m_settings);
        shoot(dialog, "debug_item.png");
    }
    {
        // The box sits in a holder resized to 160×40, so the picture shows it at a fixed size. The
        // layout and the box are children of holder and are deleted with it.
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        auto* box = new ui::HistoryComboBox("Shot", 30, true, &holder);
        layout->addWidget(box);
        holder.resize(160, 40);
        // One of the three entries is much longer than the box is wide, so the picture shows how
        // long history entries look.
        box->add(QStringLiteral("なす or にんじん 野菜"));
        box->add(QStringLiteral("カメラ"));
        box->add(QStringLiteral("とても長いキーワードの履歴がここにあります"));
        shoot(holder, "history_box.png");
        box->showPopup();
        QApplication::processEvents();
        box->view()->window()->grab().save(
            QDir(m_folder).filePath(QStringLiteral("history_popup.png")));
        box->hidePopup();
    }
}

}  // namespace

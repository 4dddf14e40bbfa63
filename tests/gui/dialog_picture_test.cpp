/*
 * Tests the picture-replacement dialog and the window-position handling shared by dialogs. The
 * fixture writes a 400 by 100 PNG and a text file into a temporary directory. The tests cover a
 * selection that must be exactly one auction, loading a picture by drag and drop or by a file
 * list, clearing it, and storing the result as the item's thumbnail on OK. The browser button runs
 * the OpenPages command without closing the dialog. The last two tests show that this dialog saves
 * only its position, while fixed-size dialogs save a full rectangle but on reopening take back
 * only its position, moved down onto the screen when needed.
 */
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include "dialog_test_fixture.h"
#include "ui/command_ids.h"
#include "ui/dialogs/dlg_edit_comment.h"
#include "ui/dialogs/dlg_replace_image.h"

using namespace sorvikan;
using ui::DlgReplaceImage;

namespace {

// Decodes the stored thumbnail bytes so the test can check the picture's size.
QImage decode(const std::string& bytes) {
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size()));
}

class DialogPicture : public dialogtest::DialogCommandTest {
protected:
    DialogPicture() {
        // The 4:1 shape lets the size checks below show that the aspect ratio is kept.
        QImage wide(400, 100, QImage::Format_RGB32);
        wide.fill(QColor(0, 128, 255));
        m_png = m_dir.filePath(QStringLiteral("wide.png"));
        wide.save(m_png, "PNG");
        m_text = m_dir.filePath(QStringLiteral("notes.txt"));
        QFile text(m_text);
        if (text.open(QIODevice::WriteOnly)) text.write("not a picture\n");
    }

    QTemporaryDir m_dir;
    QString m_png;
    QString m_text;
};

TEST_F(DialogPicture, WrongSelectionIsRefusedWithoutADialog) {
    // Both an empty selection and a two-item selection are refused the same way by both commands,
    // with one message each time.
    for (const std::vector<const char*>& selection : {std::vector<const char*>{}, {"a1", "b2"}}) {
        for (int command : {ui::cmd::ReplacePicture, ui::cmd::DebugEditItem}) {
            select(selection);
            ui::MessageBox::clearShown();
            m_window->commands().trigger(command);
            EXPECT_EQ(ui::MessageBox::shown(),
                      QStringList{QStringLiteral("オークションをひとつだけ選んでください。")});
        }
    }
    EXPECT_TRUE(ui::DialogRunner::opened().isEmpty());
}

TEST_F(DialogPicture, ADroppedPictureBecomesAThumbnailOnOk) {
    select({"b2"});
    recordRedraws();
    run<DlgReplaceImage>(ui::cmd::ReplacePicture, [this](DlgReplaceImage& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("画像の差し替え"));
        EXPECT_FALSE(dialog.picture().has_value());
        EXPECT_TRUE(dialog.frame().pictureRect().isEmpty());
        // Dropped the way a file manager drops: the first file counts.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(m_png), QUrl::fromLocalFile(m_text)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&dialog, &enter);
        EXPECT_TRUE(enter.isAccepted());
        // The drop carries the PNG first and the text file second; only the first file is loaded,
        // so the preview is drawn from the PNG.
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &drop);
        // The preview is 146 by 35 inside the frame, while the stored thumbnail below is 134 by
        // 33, so the saved picture is scaled separately from what is drawn.
        EXPECT_EQ(dialog.frame().pictureRect().size(), QSize(146, 35));
        dialog.accept();
    });
    const core::AucItem& b2 = item("b2");
    ASSERT_TRUE(b2.hasThumbnail());
    const QImage stored = decode(*b2.ThumbnailData);
    EXPECT_EQ(stored.size(), QSize(134, 33));
    // The stored data must start with a fixed two-byte marker, so the picture is not saved as PNG.
    EXPECT_EQ(b2.ThumbnailData->substr(0, 2), std::string("\xFF\xD8"));
    EXPECT_TRUE(m_doc.isModified());
    EXPECT_EQ(m_redrawn, std::vector<std::string>{"b2"});
}

TEST_F(DialogPicture, ANonPictureOrClearLeavesNoneAndCancelKeepsThePicture) {
    core::AucItem& b2 = item("b2");
    // At 20 by 40 the picture is twice as tall as it is wide, so fitted into the frame it is as
    // tall as the inner area and half as wide.
    QImage small(20, 40, QImage::Format_RGB32);
    small.fill(Qt::red);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "JPEG");
    b2.ThumbnailData = jpeg.toStdString();
    select({"b2"});

    run<DlgReplaceImage>(ui::cmd::ReplacePicture, [this](DlgReplaceImage& dialog) {
        ASSERT_TRUE(dialog.picture().has_value());
        // Drawn 4 pixels inside the frame, as large as fits, centred.
        const QRect drawn = dialog.frame().pictureRect();
        // frameRect shrunk by 4 pixels on each side is the area the picture is fitted into.
        const QRect inner = dialog.frame().frameRect().adjusted(4, 4, -4, -4);
        EXPECT_EQ(drawn.height(), inner.height());
        EXPECT_EQ(drawn.width(), inner.height() / 2);
        EXPECT_LE(std::abs(drawn.center().x() - inner.center().x()), 1);
        // A file that is not a picture clears the loaded picture rather than keeping the previous
        // one.
        dialog.dropFiles({m_text});
        EXPECT_FALSE(dialog.picture().has_value());
        dialog.reject();
    });
    // Cancel keeps the original JPEG bytes, even though a drop cleared the picture in the dialog.
    EXPECT_EQ(*b2.ThumbnailData, jpeg.toStdString());

    run<DlgReplaceImage>(ui::cmd::ReplacePicture, [this](DlgReplaceImage& dialog) {
        dialog.dropFiles({m_dir.filePath(QStringLiteral("missing.png"))});
        EXPECT_FALSE(dialog.picture().has_value());
        // OK with no picture loaded, here after dropping a file that does not exist, removes the
        // existing thumbnail.
        dialog.accept();
    });
    EXPECT_FALSE(b2.hasThumbnail());

    b2.ThumbnailData = jpeg.toStdString();
    run<DlgReplaceImage>(ui::cmd::ReplacePicture, [](DlgReplaceImage& dialog) {
        dialog.clearButton().click();
        dialog.accept();
    });
    EXPECT_FALSE(b2.hasThumbnail());
}

TEST_F(DialogPicture, TheBrowserButtonOpensTheSelectedAuctionAndStaysOpen) {
    int opened = 0;
    m_window->commands().setHandler(ui::cmd::OpenPages, [&opened] { ++opened; });
    select({"a1"});
    run<DlgReplaceImage>(ui::cmd::ReplacePicture, [&opened](DlgReplaceImage& dialog) {
        dialog.browserButton().click();
        EXPECT_EQ(opened, 1);
        // The browser button runs OpenPages once but does not accept the dialog, so it stays open
        // with the result still Rejected.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        dialog.reject();
    });
    EXPECT_EQ(opened, 1);
}

TEST_F(DialogPicture, ThePositionIsStoredAtCloseAndTakenNextTime) {
    {
        // Built directly, without a selected item, so only the position handling is tested.
        DlgReplaceImage dialog(std::nullopt, *m_context.codec, m_settings, {}, m_window.get());
        dialog.show();
        dialog.move(37, 41);
        dialog.accept();
    }
    EXPECT_EQ(m_settings.getInt("DlgReplaceImage", "WindowPositionX", -1), 37);
    EXPECT_EQ(m_settings.getInt("DlgReplaceImage", "WindowPositionY", -1), 41);
    DlgReplaceImage again(std::nullopt, *m_context.codec, m_settings, {}, m_window.get());
    again.show();
    // Only the position is restored, so the saved point 37, 41 becomes the frame's top-left
    // corner.
    EXPECT_EQ(again.frameGeometry().topLeft(), QPoint(37, 41));
    again.reject();
}

TEST_F(DialogPicture, FixedDialogsStoreTheirRectangleAndTakeOnlyTheStoredPosition) {
    std::vector<core::AucItem*> items{&item("a1")};
    {
        ui::DlgEditComment dialog(items, m_settings, m_window.get());
        dialog.show();
        dialog.move(50, 60);
        const QSize size = dialog.size();
        dialog.reject();
        EXPECT_EQ(m_settings.getInt("DlgEditComment", "WndPosLeft", -1), 50);
        EXPECT_EQ(m_settings.getInt("DlgEditComment", "WndPosTop", -1), 60);
        EXPECT_EQ(m_settings.getInt("DlgEditComment", "WndPosRight", -1), 50 + size.width());
        EXPECT_EQ(m_settings.getInt("DlgEditComment", "WndPosBottom", -1), 60 + size.height());
        // Closing stores the whole rectangle: right is left plus width, bottom is top plus height,
        // plus a show-state value.
        EXPECT_EQ(m_settings.getInt("DlgEditComment", "WndShowCmd", -1), 5);
    }
    // A stored size never applies; a top above the screen comes down to 0.
    m_settings.setInt("DlgEditComment", "WndPosRight", 5000);
    m_settings.setInt("DlgEditComment", "WndPosTop", -300);
    ui::DlgEditComment again(items, m_settings, m_window.get());
    const QSize natural = again.sizeHint();
    again.show();
    EXPECT_EQ(again.frameGeometry().topLeft(), QPoint(50, 0));
    EXPECT_EQ(again.size(), natural);
    again.reject();
}

}  // namespace

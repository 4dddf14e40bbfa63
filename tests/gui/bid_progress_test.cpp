/*
 * Exercises the progress window on its own, without the bid window fixture. Each test builds a
 * MemorySettings and a ProgressWindow, calls open(), and reads the widgets and state back.
 * Together they cover how the window disables its parent while open, how its bar maps steps to
 * ticks, which actions count as a cancel, and how its position is kept under kSection.
 */
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>

#include "core/memory_settings.h"
#include "ui/bidding/progress_window.h"

using namespace sorvikan;
using ui::ProgressWindow;

namespace {

// open() disables the parent and close() re-enables it, more than once in a row, and destroying an
// open window re-enables it too; a parent that was disabled before open stays disabled after
// close.
TEST(BidProgressWindowTest, DisablesTheMainWindowOnlyWhileOpen) {
    core::MemorySettings settings;
    QMainWindow main;
    main.show();
    {
        ProgressWindow progress(&main, settings);
        progress.open();
        EXPECT_FALSE(main.isEnabled());
        EXPECT_TRUE(progress.isVisible());
        EXPECT_TRUE(progress.cancelButton().isEnabled());
        EXPECT_EQ(progress.windowTitle(), QStringLiteral("処理中..."));
        EXPECT_EQ(progress.message(), QStringLiteral("0 / 0"));
        progress.close();
        EXPECT_TRUE(main.isEnabled());
        EXPECT_FALSE(progress.isVisible());
        progress.open();
        EXPECT_FALSE(main.isEnabled());
    }
    // Going out of scope closes it too.
    EXPECT_TRUE(main.isEnabled());

    // A main window that was disabled already stays so.
    main.setEnabled(false);
    {
        ProgressWindow progress(&main, settings);
        progress.open();
        progress.close();
    }
    EXPECT_FALSE(main.isEnabled());
}

// setRange(5) makes the bar run from 0 to 50, so each step is 10 ticks: position 2 shows 20 and
// step 5 shows 50. Step 9 would be 90 and is held at the maximum.
TEST(BidProgressWindowTest, BarRunsToTenTimesTheSteps) {
    core::MemorySettings settings;
    ProgressWindow progress(nullptr, settings);
    progress.open();
    progress.setRange(5);
    EXPECT_EQ(progress.bar().minimum(), 0);
    EXPECT_EQ(progress.bar().maximum(), 50);
    progress.setPosition(2);
    EXPECT_EQ(progress.bar().value(), 20);
    progress.setText("3/5");
    EXPECT_EQ(progress.message(), QStringLiteral("3/5"));
    progress.setStep(5);
    EXPECT_EQ(progress.bar().value(), 50);
    progress.setStep(9);  // beyond the end: held at the end
    EXPECT_EQ(progress.bar().value(), 50);
}

// Clicking Cancel sets isCancelRequested and disables the button while the window stays visible.
// reject() sets isCancelled instead, and reopening after close starts with neither set.
TEST(BidProgressWindowTest, CancelButtonEscapeAndCloseBoxAllCancel) {
    core::MemorySettings settings;
    ProgressWindow progress(nullptr, settings);
    progress.open();
    EXPECT_FALSE(progress.isCancelRequested());
    progress.cancelButton().click();
    EXPECT_TRUE(progress.isCancelRequested());
    EXPECT_FALSE(progress.cancelButton().isEnabled());
    EXPECT_TRUE(progress.isVisible());

    progress.close();
    progress.open();  // a new run starts uncancelled
    EXPECT_FALSE(progress.isCancelled());
    progress.reject();  // what Escape and the close box do
    EXPECT_TRUE(progress.isCancelled());
    EXPECT_TRUE(progress.isVisible());
}

// Closing a titled window writes its left and top to PosLeft and PosTop under kSection, and the
// next open moves there.
TEST(BidProgressWindowTest, TitledWindowRemembersItsPosition) {
    core::MemorySettings settings;
    {
        ProgressWindow progress(nullptr, settings);
        progress.open();
        progress.move(300, 250);
        progress.close();
    }
    EXPECT_EQ(settings.getInt(ProgressWindow::kSection, "PosLeft", -1), 300);
    EXPECT_EQ(settings.getInt(ProgressWindow::kSection, "PosTop", -1), 250);
    {
        ProgressWindow progress(nullptr, settings);
        progress.open();
        EXPECT_EQ(progress.pos(), QPoint(300, 250));
    }

    // Not applied unless left is above 0 and top is not 0.
    for (const QPoint stored : {QPoint(0, 250), QPoint(300, 0)}) {
        settings.setInt(ProgressWindow::kSection, "PosLeft", stored.x());
        settings.setInt(ProgressWindow::kSection, "PosTop", stored.y());
        ProgressWindow progress(nullptr, settings);
        // This position set before open is what must remain when the stored pair is not applied.
        progress.move(40, 60);
        progress.open();
        EXPECT_EQ(progress.pos(), QPoint(40, 60));
    }

    // The waiting window has no title bar and remembers nothing.
    core::MemorySettings untouched;
    {
        // Kind::Waiting is frameless and hides the cancel button; its close stores nothing, so
        // PosLeft reads back the -1 default.
        ProgressWindow waiting(nullptr, untouched, ProgressWindow::Kind::Waiting);
        waiting.open();
        waiting.move(120, 130);
        waiting.close();
        EXPECT_TRUE(waiting.windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_FALSE(waiting.cancelButton().isVisible());
    }
    EXPECT_EQ(untouched.getInt(ProgressWindow::kSection, "PosLeft", -1), -1);
}

}  // namespace

/*
 * Drives the gesture controller through real mouse-move events on the main window, a tool dialog
 * and a modal dialog, and checks its settings dialog. The fixture builds a window on a fake clock,
 * installs the gesture commands and records which command ids run. Each gesture is a chain of
 * moves with hand-set timestamps, so recognition depends only on positions and those times. A
 * recognised gesture only becomes pending and runs after ui::GestureController::kDelayMs, or at
 * once through firePending. The settings tests trace the grid size from the stored settings
 * through the dialog's slider to the tracker and back to the settings when the window is
 * destroyed.
 */
#include "ui/gestures/gesture_commands.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTableView>
#include <memory>

#include "core/clock.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "gui_test_support.h"
#include "ui/app_context.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/gestures/dlg_mouse_gesture.h"
#include "ui/main_window.h"

using namespace sorvikan;
namespace cmd = sorvikan::ui::cmd;

namespace {

class GestureCommandsTest : public ::testing::Test {
protected:
    GestureCommandsTest()
        : m_clock(std::make_shared<core::FakeClock>(
              std::chrono::system_clock::from_time_t(1800000000))),
          m_context{m_doc, m_settings, m_clock, nullptr, {}, {}, {}, nullptr, nullptr, {}} {}

    // The window is shown and events are flushed before the gesture commands are installed. The
    // two handlers record their id in m_ran, so a test sees which command a gesture ran and when.
    ui::GestureController& open() {
        m_window = std::make_unique<ui::MainWindow>(m_doc, m_clock, m_settings, nullptr);
        m_window->resize(900, 600);
        m_window->show();
        m_window->activateWindow();
        QApplication::processEvents();
        ui::installGestureCommands(m_window->commands(), *m_window, m_context);
        ui::GestureController* controller = ui::GestureController::of(*m_window);
        m_window->commands().setHandler(cmd::GroupWindow,
                                        [this] { m_ran.push_back(cmd::GroupWindow); });
        m_window->commands().setHandler(cmd::ShowList, [this] { m_ran.push_back(cmd::ShowList); });
        return *controller;
    }

    // Pointer moves as the platform delivers them, to a widget of the program: each letter one
    // grid (100 pixels) away from the last, 40 ms apart.
    void gesture(QWidget* over, std::string_view letters, int step = 100) {
        QPoint at(300, 300);
        // With the 40 ms added by move, the first point comes 440 ms after any earlier event,
        // beyond the 300 ms pause that drops a trail in the tracker tests.
        m_time += 400;  // a new gesture, whatever came before
        move(over, at);
        for (char c : letters) {
            // Any letter other than L, R or U moves down.
            at += c == 'L'   ? QPoint(-step, 0)
                  : c == 'R' ? QPoint(step, 0)
                  : c == 'U' ? QPoint(0, -step)
                             : QPoint(0, step);
            move(over, at);
        }
    }
    void move(QWidget* over, QPoint global) {
        m_time += 40;
        // Only the global position and the timestamp change from event to event; the local
        // position stays at (5, 5).
        QMouseEvent event(QEvent::MouseMove, QPointF(5, 5), QPointF(global), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        event.setTimestamp(m_time);
        QApplication::sendEvent(over, &event);
    }

    std::shared_ptr<core::FakeClock> m_clock;
    core::MemorySettings m_settings;
    core::CVeltoDoc m_doc;
    ui::AppContext m_context;
    std::unique_ptr<ui::MainWindow> m_window;
    std::vector<int> m_ran;
    // Event timestamps in milliseconds; they start at 100000 and only grow during a test.
    std::uint32_t m_time = 100000;
};

TEST_F(GestureCommandsTest, AGestureRunsItsCommandAFifthOfASecondLater) {
    ui::GestureController& gestures = open();
    ASSERT_TRUE(gestures.feeding());
    gesture(m_window->listView().viewport(), "LDRUDLUR");
    EXPECT_EQ(gestures.pendingCommand(), cmd::GroupWindow);
    EXPECT_TRUE(gestures.timerActive());
    EXPECT_TRUE(m_ran.empty());

    QElapsedTimer waited;
    waited.start();
    ASSERT_TRUE(test::waitUntil([&] { return !m_ran.empty(); }));
    // 20 ms of slack allows for timer granularity; the command must not run noticeably before the
    // delay.
    EXPECT_GE(waited.elapsed(), ui::GestureController::kDelayMs - 20);
    EXPECT_EQ(m_ran, std::vector<int>{cmd::GroupWindow});
    EXPECT_EQ(gestures.pendingCommand(), -1);
    EXPECT_EQ(gestures.tracker().trail(), "");

    // Any window of the program feeds the same tracker.
    QDialog tool(m_window.get());
    tool.show();
    gesture(&tool, "RULDR");
    EXPECT_EQ(gestures.pendingCommand(), cmd::ShowList);
    gestures.firePending();
    EXPECT_EQ(m_ran, (std::vector<int>{cmd::GroupWindow, cmd::ShowList}));
}

TEST_F(GestureCommandsTest, NoGesturesWhileBlockedOrSwitchedOff) {
    ui::GestureController& gestures = open();
    QWidget* list = m_window->listView().viewport();

    // While an application-modal dialog is open, neither the dialog nor the blocked list adds
    // letters.
    QDialog modal(m_window.get());
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    gesture(&modal, "LDRUDLUR");
    gesture(list, "LDRUDLUR");
    EXPECT_EQ(gestures.tracker().trail(), "");
    EXPECT_EQ(gestures.pendingCommand(), -1);
    modal.hide();

    m_window->setEnabled(false);
    gesture(list, "LDRUDLUR");
    EXPECT_EQ(gestures.tracker().trail(), "");
    m_window->setEnabled(true);

    // Switching the tracker off stops letters as well; switched back on, the same gesture is
    // recognised.
    gestures.tracker().setEnabled(false);
    gesture(list, "LDRUDLUR");
    EXPECT_EQ(gestures.tracker().trail(), "");
    gestures.tracker().setEnabled(true);

    gesture(list, "LDRUDLUR");
    EXPECT_EQ(gestures.pendingCommand(), cmd::GroupWindow);
}

// A stored GridSize of 200 shows as slider position 20, since each slider step is ten pixels.
TEST_F(GestureCommandsTest, SettingsDialogChangesTheTrackerOnOk) {
    m_settings.setInt("MouseGesture", "EnableGesture", 1);
    m_settings.setInt("MouseGesture", "GridSize", 200);
    ui::GestureController& gestures = open();
    EXPECT_EQ(gestures.tracker().gridSize(), 200);

    // A pending gesture dies with the dialog's opening, whatever the answer.
    gesture(m_window->listView().viewport(), "RULDR", 200);
    ASSERT_TRUE(gestures.timerActive());
    // This action never accepts, so the tracker keeps its settings and its trail "RULDR"; only the
    // pending timer is stopped by the dialog opening.
    ui::DialogRunner::setNextAction([](QDialog& shown) {
        auto& dialog = dynamic_cast<ui::DlgMouseGesture&>(shown);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("マウスジェスチャの設定"));
        EXPECT_TRUE(dialog.enableBox().isChecked());
        EXPECT_EQ(dialog.slider().value(), 20);
        EXPECT_EQ(dialog.sizeLabel().text(), QStringLiteral("200ピクセル"));
        dialog.slider().setValue(3);
        EXPECT_EQ(dialog.sizeLabel().text(), QStringLiteral("30ピクセル"));
        dialog.enableBox().setChecked(false);
        EXPECT_FALSE(dialog.sensitivityEnabled());
    });
    m_window->commands().trigger(cmd::Gestures);
    EXPECT_FALSE(gestures.timerActive());
    EXPECT_TRUE(gestures.tracker().enabled());
    EXPECT_EQ(gestures.tracker().gridSize(), 200);
    EXPECT_EQ(gestures.tracker().trail(), "RULDR");

    // Accepted, slider 30 gives a grid of 300, and the trail is cleared.
    ui::DialogRunner::setNextAction([](QDialog& shown) {
        auto& dialog = dynamic_cast<ui::DlgMouseGesture&>(shown);
        dialog.slider().setValue(30);
        dialog.enableBox().setChecked(false);
        dialog.accept();
    });
    m_window->commands().trigger(cmd::Gestures);
    EXPECT_FALSE(gestures.tracker().enabled());
    EXPECT_EQ(gestures.tracker().gridSize(), 300);
    EXPECT_EQ(gestures.tracker().trail(), "");

    // Written back when the window goes.
    m_window.reset();
    EXPECT_EQ(m_settings.getInt("MouseGesture", "EnableGesture", -1), 0);
    EXPECT_EQ(m_settings.getInt("MouseGesture", "GridSize", -1), 300);
}

TEST_F(GestureCommandsTest, DialogSliderFollowsTheStoredGrid) {
    struct Case {
        int grid;
        int position;
    };
    // The slider holds grid divided by ten, kept in 3..30: 1000 gives 30 and reads back as 300,
    // and 5 gives 3 and reads back as 30.
    for (const Case& c : {Case{100, 10}, Case{30, 3}, Case{300, 30}, Case{1000, 30}, Case{5, 3}}) {
        ui::DlgMouseGesture dialog(true, c.grid);
        EXPECT_EQ(dialog.slider().value(), c.position) << c.grid;
        EXPECT_EQ(dialog.gridSize(), c.position * 10);
        EXPECT_TRUE(dialog.sensitivityEnabled());
    }
    ui::DlgMouseGesture off(false, 100);
    EXPECT_FALSE(off.sensitivityEnabled());
    off.enableBox().setChecked(true);
    EXPECT_TRUE(off.sensitivityEnabled());
}

// Every text of the dialog fits in its fixed size; with SORVIKAN_SHOTS_DIR set, pictures of it
// are written there for review.
TEST(GestureDialogPicture, EveryTextFits) {
    const QString folder = sorvikan::test::screenshotFolder();
    struct Case {
        bool enabled;
        int grid;
        const char* file;
    };
    for (const Case& c :
         {Case{true, 100, "DlgMouseGesture.png"}, Case{false, 300, "DlgMouseGesture_off.png"}}) {
        ui::DlgMouseGesture dialog(c.enabled, c.grid);
        dialog.show();
        QApplication::processEvents();
        for (QWidget* w : dialog.findChildren<QWidget*>()) {
            if (!qobject_cast<QLabel*>(w) && !qobject_cast<QAbstractButton*>(w)) continue;
            EXPECT_TRUE(w->isVisible());
            EXPECT_GE(w->width(), w->sizeHint().width()) << w->metaObject()->className();
            // The widget's geometry is relative to its parent, so it is moved by the parent's
            // offset in the dialog before the containment check.
            EXPECT_TRUE(dialog.rect().contains(
                w->geometry().translated(w->parentWidget()->mapTo(&dialog, QPoint(0, 0)))));
        }
        if (!folder.isEmpty()) {
            EXPECT_TRUE(
                dialog.grab().save(folder + QLatin1Char('/') + QLatin1String(c.file), "PNG"));
        }
    }
}

}  // namespace

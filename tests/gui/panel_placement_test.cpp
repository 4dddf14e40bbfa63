/*
 * Tests the window placement helpers: keepOnScreen pulls a stored rectangle back within a margin
 * of the screen, and storePlacement, readRect and loadPlacement write and read a window's
 * rectangle and show state in MemorySettings.
 */
#include <gtest/gtest.h>

#include <QDialog>

#include "core/memory_settings.h"
#include "ui/panels/window_placement.h"

using namespace sorvikan;

namespace {

TEST(PanelPlacement, RectanglesComeBackOntoTheScreen) {
    const QRect screen(0, 0, 1280, 900);
    const int m = 60;
    struct Case {
        QRect stored, placed;
    };
    // With W=1280, H=900 and m=60: x=5000 gives 1280-60=1220. x=-900 with width 300 puts the right
    // edge at 60, so the left edge is -240. y=2000 gives 900-60=840. y=-50 is clamped to 0.
    const Case cases[] = {
        {QRect(100, 100, 300, 200), QRect(100, 100, 300, 200)},
        // Off the right edge: the left edge comes back to W - m.
        {QRect(5000, 100, 300, 200), QRect(1220, 100, 300, 200)},
        // Off the left edge: the right edge comes back to m.
        {QRect(-900, 100, 300, 200), QRect(-240, 100, 300, 200)},
        // Below the bottom, then above the top.
        {QRect(100, 2000, 300, 200), QRect(100, 840, 300, 200)},
        {QRect(100, -50, 300, 200), QRect(100, 0, 300, 200)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::keepOnScreen(c.stored, screen, m), c.placed)
            << c.stored.x() << "," << c.stored.y();
}

TEST(PanelPlacement, OnlyAWindowThatWasShownStoresItsPlace) {
    core::MemorySettings settings;
    {
        QDialog never;
        never.move(300, 300);
        ui::storePlacement(never, settings, "Never");
    }
    // A dialog that was never shown stores no position and a show state of 0.
    EXPECT_EQ(settings.getInt("Never", "WndPosLeft", -1), -1);
    EXPECT_EQ(settings.getInt("Never", "WndShowCmd", -1), 0);

    {
        QDialog shown;
        shown.resize(240, 160);
        shown.move(120, 130);
        shown.show();
        ui::storePlacement(shown, settings, "Shown");
    }
    EXPECT_EQ(settings.getInt("Shown", "WndShowCmd", -1), 5);
    const auto rect = ui::readRect(settings, "Shown", "WndPos");
    ASSERT_TRUE(rect.has_value());
    EXPECT_EQ(rect->size(), QSize(240, 160));

    QDialog again;
    // loadPlacement returns the stored show state and applies both the stored size and the stored
    // top-left corner.
    EXPECT_EQ(ui::loadPlacement(again, settings, "Shown", true), 5);
    EXPECT_EQ(again.size(), QSize(240, 160));
    EXPECT_EQ(again.pos(), rect->topLeft());
}

}  // namespace

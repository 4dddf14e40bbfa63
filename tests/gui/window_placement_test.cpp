#include "ui/window_placement.h"

#include <gtest/gtest.h>

#include <QDialog>

#include "core/memory_settings.h"

using namespace sorvikan;

namespace {

TEST(WindowPlacement, RectanglesComeBackOntoTheScreen) {
    const int m = 60;
    struct Case {
        QRect screen, stored, placed;
    };
    const QRect screen(0, 0, 1280, 900);
    const Case cases[] = {
        {screen, QRect(100, 100, 300, 200), QRect(100, 100, 300, 200)},
        // Off the right edge: the left edge comes back to W - m.
        {screen, QRect(5000, 100, 300, 200), QRect(1220, 100, 300, 200)},
        // Off the left edge: the right edge comes back to m.
        {screen, QRect(-900, 100, 300, 200), QRect(-240, 100, 300, 200)},
        // Below the bottom, then above the top.
        {screen, QRect(100, 2000, 300, 200), QRect(100, 840, 300, 200)},
        {screen, QRect(100, -50, 300, 200), QRect(100, 0, 300, 200)},
        // Exactly the margin left on screen stays where it is.
        {screen, QRect(1220, 100, 300, 200), QRect(1220, 100, 300, 200)},
        {screen, QRect(-240, 100, 300, 200), QRect(-240, 100, 300, 200)},
        // A screen that does not start at the origin (a second monitor, a task bar on the left).
        {QRect(1280, 40, 1024, 768), QRect(100, 100, 300, 200), QRect(1040, 100, 300, 200)},
        {QRect(1280, 40, 1024, 768), QRect(3000, 0, 300, 200), QRect(2244, 40, 300, 200)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::keepOnScreen(c.stored, c.screen, m), c.placed)
            << c.stored.x() << "," << c.stored.y();
}

TEST(WindowPlacement, OnlyAWindowThatWasShownStoresItsPlace) {
    core::MemorySettings settings;
    {
        QDialog never;
        never.move(300, 300);
        ui::storePlacement(never, settings, "Never");
    }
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
    EXPECT_EQ(ui::loadPlacement(again, settings, "Shown", true), 5);
    EXPECT_EQ(again.size(), QSize(240, 160));
    EXPECT_EQ(again.pos(), rect->topLeft());
}

}  // namespace

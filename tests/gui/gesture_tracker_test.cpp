/*
 * Checks the gesture tracker in isolation: addPoint turns a stream of pointer positions and
 * timestamps into direction letters and returns a command id once the trail holds a known gesture.
 * The helpers walk and spell build those streams from relative steps, 50 ms apart by default. The
 * cases cover which direction a move gives, how short moves add up, how pauses and backward time
 * drop the trail, the grid size, and the trail's length limit.
 */
#include "ui/gestures/gesture_tracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/command_ids.h"

using sorvikan::ui::GestureTracker;
using sorvikan::ui::matchGesture;
namespace cmd = sorvikan::ui::cmd;

namespace {

struct Step {
    int dx;
    int dy;
    std::uint32_t afterMs = 50;
};

// Walks the pointer from (1000, 1000) and returns the commands recognised on the way.
std::vector<int> walk(GestureTracker& tracker, const std::vector<Step>& steps,
                      std::uint32_t start = 1000) {
    int x = 1000, y = 1000;
    std::uint32_t t = start;
    std::vector<int> commands;
    // The first point only sets the start and its result is ignored.
    tracker.addPoint(x, y, t);
    for (const Step& s : steps) {
        x += s.dx;
        y += s.dy;
        t += s.afterMs;
        const int command = tracker.addPoint(x, y, t);
        // A negative result means no command was recognised at that point.
        if (command >= 0) commands.push_back(command);
    }
    return commands;
}

// One step of a grid size (100 pixels) per letter.
std::vector<Step> spell(std::string_view letters, int size = 100) {
    std::vector<Step> steps;
    for (char c : letters) {
        switch (c) {
            case 'L':
                steps.push_back({-size, 0});
                break;
            case 'R':
                steps.push_back({size, 0});
                break;
            case 'U':
                steps.push_back({0, -size});
                break;
            case 'D':
                steps.push_back({0, size});
                break;
        }
    }
    return steps;
}

TEST(GestureTrackerTest, EachGestureRunsItsCommandOnItsLastLetter) {
    struct Case {
        const char* letters;
        int command;
    };
    const Case cases[] = {
        {"LDRUDLUR", cmd::GroupWindow},
        {"LDRDL", cmd::SellerWindow},
        {"RULDR", cmd::ShowList},
        {"LURDL", cmd::ShowDetail},
        // Anywhere in the trail.
        {"UDURULDR", cmd::ShowList},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        GestureTracker tracker;
        EXPECT_EQ(walk(tracker, spell(c.letters)), std::vector<int>{c.command});
        EXPECT_EQ(tracker.trail(), c.letters);
    }
    // The longer gesture holds no shorter one, and the table is searched in order.
    EXPECT_EQ(matchGesture("LDRDLDRUDLUR"), cmd::GroupWindow);
    EXPECT_EQ(matchGesture("LDRUDLU"), -1);
}

TEST(GestureTrackerTest, LettersFromMoves) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
        const char* trail;
    };
    // In "the larger axis wins", (60, -120) gives U and (-101, 100) gives L. In "short moves", 60
    // + 60 down reaches the grid while the 30 to the right does not. The 0xFFFFFFFF step wraps the
    // 32-bit time to one millisecond before the previous point.
    const Case cases[] = {
        {"several moves one way give one letter", {{-100, 0}, {-150, 0}, {-100, 10}}, "L"},
        {"a diagonal with dx equal to dy is horizontal", {{120, 120}, {-120, -120}}, "RL"},
        {"the larger axis wins", {{60, -120}, {-101, 100}}, "UL"},
        {"short moves add up from the last turn", {{0, 60}, {0, 60}, {30, 0}}, "D"},
        {"short moves that come back add nothing", {{0, 99}, {0, -99}, {99, 0}, {-99, 0}}, ""},
        {"a pause over 300 ms drops the trail",
         {{-100, 0}, {0, 100}, {100, 0, 301}, {0, 100}},
         "D"},
        {"a pause of 300 ms keeps it", {{-100, 0}, {0, 100}, {100, 0, 300}}, "LDR"},
        {"time running backwards drops the trail",
         {{-100, 0}, {0, 100, 0}, {100, 0, 0xFFFFFFFFu}, {0, 100}},
         "D"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GestureTracker tracker;
        walk(tracker, c.steps);
        EXPECT_EQ(tracker.trail(), c.trail);
    }
}

TEST(GestureTrackerTest, GridSize) {
    GestureTracker coarse;
    coarse.setGridSize(300);
    // Steps of 299 never reach a grid of 300, so no letter is added.
    EXPECT_TRUE(walk(coarse, spell("LDRUDLUR", 299)).empty());
    EXPECT_EQ(coarse.trail(), "");
    EXPECT_EQ(walk(coarse, spell("LDRUDLUR", 300)), std::vector<int>{cmd::GroupWindow});

    GestureTracker fine;
    fine.setGridSize(30);
    EXPECT_EQ(walk(fine, spell("RULDR", 30)), std::vector<int>{cmd::ShowList});

    // A stored grid of zero would make every jitter a letter.
    GestureTracker broken;
    // A zero grid falls back to kDefaultGridSize.
    broken.setGridSize(0);
    EXPECT_EQ(broken.gridSize(), GestureTracker::kDefaultGridSize);
}

TEST(GestureTrackerTest, AFullTrailStartsAgain) {
    GestureTracker tracker;
    std::string letters;
    // Alternating U and D fills the trail to exactly kMaxTrail letters.
    for (std::size_t i = 0; i < GestureTracker::kMaxTrail; ++i) letters += i % 2 ? 'D' : 'U';
    walk(tracker, spell(letters));
    EXPECT_EQ(tracker.trail().size(), GestureTracker::kMaxTrail);
    // One more letter clears the full trail instead of growing it, and the letter after that
    // starts a new trail.
    tracker.addPoint(1000 - 100, 1000, 1000 + 50 * (GestureTracker::kMaxTrail + 1));
    EXPECT_EQ(tracker.trail(), "");
    tracker.addPoint(1000 - 100, 1000 + 100, 1000 + 50 * (GestureTracker::kMaxTrail + 2));
    EXPECT_EQ(tracker.trail(), "D");
}

}  // namespace

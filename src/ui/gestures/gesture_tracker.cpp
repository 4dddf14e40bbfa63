/*
 * Turns screen positions into a trail of direction letters and looks that trail up in a fixed
 * table of gestures.
 */
#include "ui/gestures/gesture_tracker.h"

#include <cstdlib>

#include "ui/command_ids.h"

namespace sorvikan::ui {

namespace {

struct Gesture {
    std::string_view letters;
    int command;
};

// Searched in this order: a longer gesture that contains a shorter one must come first.
constexpr Gesture kGestures[] = {
    {"LDRUDLUR", cmd::GroupWindow},
    {"LDRDL", cmd::SellerWindow},
    {"RULDR", cmd::ShowList},
    {"LURDL", cmd::ShowDetail},
};

}  // namespace

// A match anywhere in the trail counts, so stray letters before a gesture do not stop it.
int matchGesture(std::string_view trail) {
    for (const Gesture& g : kGestures) {
        if (trail.find(g.letters) != std::string_view::npos) return g.command;
    }
    return -1;
}

void GestureTracker::reset() {
    m_refX = kNoPoint;
    m_refY = kNoPoint;
    m_trail.clear();
}

int GestureTracker::addPoint(int x, int y, std::uint32_t timeMs) {
    // A time going backwards, as with a wrapped timestamp, also starts a new gesture.
    if (timeMs < m_lastTime || timeMs - m_lastTime > kPauseMs) reset();
    m_lastTime = timeMs;
    if (m_refX == kNoPoint && m_refY == kNoPoint) {
        m_refX = x;
        m_refY = y;
        return -1;
    }
    const long long dx = std::llabs(static_cast<long long>(x) - m_refX);
    const long long dy = std::llabs(static_cast<long long>(y) - m_refY);
    // With a grid of 100 and the reference at (0,0), a point at (120,-50) gives R, because dx 120
    // is at least dy 50, and it becomes the new reference; a tie goes horizontal.
    if (dx < m_gridSize && dy < m_gridSize) return -1;
    char letter;
    if (dx >= dy)
        letter = x < m_refX ? 'L' : 'R';
    else
        letter = y < m_refY ? 'U' : 'D';
    m_refX = x;
    m_refY = y;
    // The reference still moves, so a long straight drag makes only one letter.
    if (!m_trail.empty() && m_trail.back() == letter) return -1;
    // A full trail is emptied and the new letter is dropped.
    if (m_trail.size() >= kMaxTrail) {
        m_trail.clear();
        return -1;
    }
    m_trail.push_back(letter);
    return matchGesture(m_trail);
}

}  // namespace sorvikan::ui

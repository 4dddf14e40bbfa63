#pragma once

// Mouse gestures: straight moves of the pointer, no button held, spelled as direction letters
// ("L", "R", "U", "D") and matched against a small table of commands. The tracker knows nothing
// of windows; its owner feeds it screen positions with their event times.

#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

namespace sorvikan::ui {

// The command of the first gesture whose letters occur anywhere in the trail; -1 for none.
int matchGesture(std::string_view trail);

class GestureTracker {
public:
    static constexpr int kNoPoint = INT32_MAX;
    static constexpr std::size_t kMaxTrail = 1024;
    // A pause longer than this between two moves starts a new gesture.
    static constexpr std::uint32_t kPauseMs = 300;
    static constexpr int kDefaultGridSize = 100;

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    int gridSize() const { return m_gridSize; }
    // A grid below one pixel would turn every twitch of the pointer into a letter; such a
    // stored value falls back to the default.
    void setGridSize(int pixels) { m_gridSize = pixels >= 1 ? pixels : kDefaultGridSize; }

    // One pointer position at a time in milliseconds; returns the recognised command when this
    // point added a letter that completed a gesture, else -1.
    int addPoint(int x, int y, std::uint32_t timeMs);
    void reset();
    const std::string& trail() const { return m_trail; }

private:
    int m_refX = kNoPoint;
    int m_refY = kNoPoint;
    std::uint32_t m_lastTime = 0;
    std::string m_trail;
    bool m_enabled = true;
    int m_gridSize = kDefaultGridSize;
};

}  // namespace sorvikan::ui

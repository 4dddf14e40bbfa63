#pragma once

// Faults the control interface arms per path, so tests and demos can watch the program meet a
// slow, failing or vanishing site.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvikan::sim {

enum class FaultKind {
    Delay,        // answer normally after delayMs
    Status500,    // answer "500 Internal Server Error"
    Status503,    // answer "503 Service Unavailable" with the page itself
    Drop,         // close the connection without a byte
    Truncate,     // promise the whole body, send half of it, close
    NeverAnswer,  // hold the connection until the fault is cleared or the server stops
    SignIn,       // the site's request to sign in instead of the page (a session it dropped)
};

std::optional<FaultKind> faultKindFromName(std::string_view name);
std::string_view faultKindName(FaultKind kind);

struct FaultRule {
    // Exact path, or a prefix when it ends in "*"; the query never takes part.
    std::string path;
    // Empty for every host; otherwise compared without regard to case.
    std::string host;
    FaultKind kind = FaultKind::Delay;
    int delayMs = 0;
    // How many requests the rule still hits; negative for no limit.
    int remaining = -1;
};

class FaultInjector {
public:
    void add(FaultRule rule);
    void clear();
    std::vector<FaultRule> rules() const;

    // The rule for this request into hit, counting it as used; false when none applies.
    bool take(std::string_view host, std::string_view path, FaultRule& hit);

    // Waits for up to duration; returns early (false) when the faults are cleared or the
    // server is stopping. A zero or negative duration waits until one of those.
    bool wait(std::chrono::milliseconds duration);
    // Lets every waiting request go and refuses to hold new ones (server stop).
    void releaseAll();
    // Lets waiting requests hold again (server start).
    void rearm();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<FaultRule> m_rules;
    std::uint64_t m_generation = 0;
    bool m_released = false;
};

}  // namespace sorvikan::sim

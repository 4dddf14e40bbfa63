/*
 * Keeps a mutex-guarded list of fault rules that request handlers consult and that faults can be
 * added to or cleared from at any time. take scans the rules in insertion order, so the first
 * matching rule wins; a rule with a limit counts down and is erased when it reaches zero. wait
 * holds a faulted request on a condition variable until its time passes, clear bumps the
 * generation, or releaseAll sets the released flag; rearm lowers that flag again. One name table
 * serves the lookups in both directions.
 */
#include "sim/fault_injector.h"

#include <array>
#include <utility>

namespace sorvikan::sim {

namespace {

// Both lookups below walk this table; faultKindFromName compares exactly, so "Hang" or "DELAY" is
// not recognised.
constexpr std::array<std::pair<FaultKind, std::string_view>, 7> kNames{{
    {FaultKind::Delay, "delay"},
    {FaultKind::Status500, "status500"},
    {FaultKind::Status503, "status503"},
    {FaultKind::Drop, "drop"},
    {FaultKind::Truncate, "truncate"},
    {FaultKind::NeverAnswer, "hang"},
    {FaultKind::SignIn, "signin"},
}};

// Only A-Z are folded, so any other byte, including each byte of a multibyte character, must match
// exactly.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// "/jp/x*" matches "/jp/x" and "/jp/x/1"; a lone "*" matches every path, and an empty pattern
// matches only an empty path.
bool pathMatches(std::string_view pattern, std::string_view path) {
    if (!pattern.empty() && pattern.back() == '*') {
        pattern.remove_suffix(1);
        return path.starts_with(pattern);
    }
    return path == pattern;
}

}  // namespace

std::optional<FaultKind> faultKindFromName(std::string_view name) {
    for (const auto& [kind, text] : kNames)
        if (text == name) return kind;
    return std::nullopt;
}

std::string_view faultKindName(FaultKind kind) {
    for (const auto& [k, text] : kNames)
        if (k == kind) return text;
    return "?";
}

void FaultInjector::add(FaultRule rule) {
    std::lock_guard lock(m_mutex);
    m_rules.push_back(std::move(rule));
}

void FaultInjector::clear() {
    {
        std::lock_guard lock(m_mutex);
        m_rules.clear();
        // Waiters compare this counter with the value they captured on entry, so bumping it ends
        // every hold that is already in progress.
        ++m_generation;
    }
    m_wake.notify_all();
}

std::vector<FaultRule> FaultInjector::rules() const {
    std::lock_guard lock(m_mutex);
    return m_rules;
}

bool FaultInjector::take(std::string_view host, std::string_view path, FaultRule& hit) {
    std::lock_guard lock(m_mutex);
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (!it->host.empty() && !equalsNoCase(it->host, host)) continue;
        if (!pathMatches(it->path, path)) continue;
        hit = *it;
        // remaining 1 becomes 0 and the rule is erased, which is safe because the loop returns
        // straight after; a rule added with 0 or a negative count is never counted down.
        if (it->remaining > 0 && --it->remaining == 0) m_rules.erase(it);
        return true;
    }
    return false;
}

bool FaultInjector::wait(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_mutex);
    // This is captured under the lock, so only a clear that comes after this call starts
    // interrupts it.
    const std::uint64_t generation = m_generation;
    auto interrupted = [&] { return m_released || m_generation != generation; };
    if (duration.count() <= 0) {
        m_wake.wait(lock, interrupted);
        return false;
    }
    // wait_for returns the predicate, true when interrupted, so the result is true only when the
    // full time passed; if m_released is already set on entry, the call returns false at once.
    return !m_wake.wait_for(lock, duration, interrupted);
}

void FaultInjector::releaseAll() {
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_wake.notify_all();
}

void FaultInjector::rearm() {
    std::lock_guard lock(m_mutex);
    // There is no notify here; this only affects waits that start later.
    m_released = false;
}

}  // namespace sorvikan::sim

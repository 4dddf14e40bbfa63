#pragma once

// Dump files of the HTTP traffic, written when the user turns the debug log on. Every file is
// named by the local time and a process-wide counter so that the files of one exchange sort
// together and two exchanges ending in the same second never share a name.

#include <atomic>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

namespace sorvikan::net {

class TrafficDump {
public:
    explicit TrafficDump(std::filesystem::path folder, bool enabled = false);
    TrafficDump(const TrafficDump&) = delete;
    TrafficDump& operator=(const TrafficDump&) = delete;

    // The debug log can be switched while jobs run; each file decides on its own.
    void setEnabled(bool enabled) { m_enabled.store(enabled, std::memory_order_relaxed); }
    // A dump without a folder never writes: files must not land in whatever the working
    // directory happens to be.
    bool enabled() const { return !m_folder.empty() && m_enabled.load(std::memory_order_relaxed); }
    const std::filesystem::path& folder() const { return m_folder; }

    // Writes one file when enabled; a file that cannot be written is skipped silently so the
    // request it describes goes on. The text variants mask cookie values first.
    void dumpText(std::string_view text, std::string_view suffix);
    void dumpBytes(std::string_view bytes, std::string_view suffix);

private:
    void write(std::string_view bytes, std::string_view suffix);

    std::filesystem::path m_folder;
    std::atomic<bool> m_enabled;
    std::atomic<unsigned> m_counter{0};
};

// The header text with the value of every Cookie and Set-Cookie line replaced by asterisks,
// so a dump or a diagnostic print never carries a session.
std::string maskCookieValues(std::string_view headers);

}  // namespace sorvikan::net

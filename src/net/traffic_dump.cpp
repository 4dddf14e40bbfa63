/*
 * Writes each enabled dump as its own file in the dump folder: dumpText masks cookie values with
 * maskCookieValues before write, dumpBytes writes as is. write numbers the file from the shared
 * atomic counter, creates the folder when needed, and opens the file owner-only.
 */
#include "net/traffic_dump.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "core/ascii_text.h"
#include "net/timestamped_name.h"

namespace sorvikan::net {
namespace {

constexpr std::string_view kMask = "********";

// Loops because write may store fewer bytes than asked; an interrupted call is retried, and any
// other error ends the loop with false.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

TrafficDump::TrafficDump(std::filesystem::path folder, bool enabled)
    : m_folder(std::move(folder)), m_enabled(enabled) {}

void TrafficDump::dumpText(std::string_view text, std::string_view suffix) {
    if (!enabled()) return;
    write(maskCookieValues(text), suffix);
}

void TrafficDump::dumpBytes(std::string_view bytes, std::string_view suffix) {
    if (!enabled()) return;
    write(bytes, suffix);
}

void TrafficDump::write(std::string_view bytes, std::string_view suffix) {
    // fetch_add hands each concurrent writer its own number; the first file gets 1.
    unsigned counter = m_counter.fetch_add(1, std::memory_order_relaxed) + 1;
    std::error_code ec;
    // create_directories is true only when it made the folder, so the folder is set to owner-only
    // when fresh and left alone when it already existed.
    if (std::filesystem::create_directories(m_folder, ec))
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, ec);
    std::filesystem::path path =
        m_folder / timestampedFileName(localTimeNow(), counter, "_" + std::string(suffix));
    // Dumps hold the user's pages; keep them to the user.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    writeAll(fd, bytes);
    ::close(fd);
}

std::string maskCookieValues(std::string_view headers) {
    std::string out;
    out.reserve(headers.size());
    while (!headers.empty()) {
        std::size_t end = headers.find('\n');
        // Each line keeps its newline so unmasked lines are copied unchanged; a last line without
        // one is taken whole.
        std::string_view line =
            end == std::string_view::npos ? headers : headers.substr(0, end + 1);
        headers.remove_prefix(line.size());
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string_view name = core::trimmed(line.substr(0, colon));
            if (core::equalsNoCase(name, "Cookie") || core::equalsNoCase(name, "Set-Cookie")) {
                // Example: "set-cookie: id=42\r\n" becomes "set-cookie: ********\r\n"; the name is
                // matched without regard to case or surrounding spaces.
                std::string_view eol = line.ends_with("\r\n") ? "\r\n"
                                       : line.ends_with('\n') ? "\n"
                                                              : "";
                out.append(line.substr(0, colon + 1));
                out += ' ';
                out += kMask;
                out += eol;
                continue;
            }
        }
        out.append(line);
    }
    return out;
}

}  // namespace sorvikan::net

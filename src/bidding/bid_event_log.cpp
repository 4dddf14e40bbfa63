/*
 * Formats bid events into single text lines and appends them to a log file. lineOf builds each
 * line from the clock's local time, the auction id (or "-"), the event word and the optional
 * price, reason and title. write creates the folder if needed, opens the file for appending,
 * writes the line plus newline in one call and closes it, recording any failure as the error text.
 */
#include "bidding/bid_event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/clock.h"
#include "core/cp932.h"

namespace sorvikan::bidding {

std::string logTimestamp(const core::Clock& clock) {
    const std::time_t t = std::chrono::system_clock::to_time_t(clock.now());
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

std::string yenText(std::int32_t price) {
    // The magnitude goes through 64 bits so the most negative int32 can be negated. Example:
    // -1234567 gives digits "1234567", then "1,234,567", then "-1,234,567".
    std::string digits = std::to_string(price < 0 ? -static_cast<std::int64_t>(price) : price);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit whose remaining count is a multiple of three; for "12345"
        // that is before index 2, giving "12,345".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return price < 0 ? "-" + out : out;
}

BidEventLog::BidEventLog(std::filesystem::path file, const core::Clock& clock)
    : m_file(std::move(file)), m_clock(clock) {}

std::string BidEventLog::lineOf(const BidEvent& event) const {
    std::string line = logTimestamp(m_clock) + "  " +
                       (event.auctionId.empty() ? std::string("-") : event.auctionId) + "  " +
                       std::string(eventWord(event.kind));
    // Zero or negative prices are left out of the line.
    if (event.price > 0) line += "  " + yenText(event.price) + " yen";
    if (!event.reason.empty()) line += "  (" + core::cp932::toUtf8(event.reason) + ")";
    if (!event.title.empty()) line += "  " + core::cp932::toUtf8(event.title);
    // One event, one line, whatever the page put into a title or a message.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

void BidEventLog::write(const std::string& line) {
    std::error_code ec;
    std::filesystem::create_directories(m_file.parent_path(), ec);
    if (ec) {
        m_error = "cannot make " + m_file.parent_path().string() + ": " + ec.message();
        return;
    }
    const int fd = ::open(m_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = "cannot open " + m_file.string() + ": " + std::strerror(errno);
        return;
    }
    const std::string text = line + '\n';
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written != static_cast<ssize_t>(text.size()))
        m_error = "cannot write " + m_file.string() + ": " +
                  (written < 0 ? std::strerror(errno) : "disk full");
    else
        m_error.clear();
    ::close(fd);
}

}  // namespace sorvikan::bidding

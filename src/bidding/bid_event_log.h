#pragma once

// The record of what happened to the user's bids: one line per event appended to a file in the
// user's data folder, whichever front end runs and whether or not a window shows anything.
//   2026-12-17 15:04:05  1234567890  won  5,000 yen  title
// Lines are UTF-8. Each line is written with one append, so two programs writing the same log
// never mix their lines.

#include <filesystem>
#include <string>

#include "bidding/bid_events.h"

namespace sorvikan::core {
class Clock;
}

namespace sorvikan::bidding {

class BidEventLog : public BidEventSink {
public:
    static constexpr std::string_view kFileName = "bids.log";

    // The folder is made when the first line is written.
    BidEventLog(std::filesystem::path file, const core::Clock& clock);

    const std::filesystem::path& file() const { return m_file; }
    // The line an event becomes, without the line end.
    std::string lineOf(const BidEvent& event) const;
    // Also for lines that are not bid events (the sleep guard's notes).
    void write(const std::string& line);
    // Why the last line could not be written; empty after a line that was.
    const std::string& lastError() const { return m_error; }

    void onBidEvent(const BidEvent& event) override { write(lineOf(event)); }

private:
    std::filesystem::path m_file;
    const core::Clock& m_clock;
    std::string m_error;
};

// The local time of the clock as "YYYY-MM-DD HH:MM:SS".
std::string logTimestamp(const core::Clock& clock);
// 1234567 -> "1,234,567".
std::string yenText(std::int32_t price);

}  // namespace sorvikan::bidding

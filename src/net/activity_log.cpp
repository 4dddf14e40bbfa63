/*
 * Builds the status log's lines and writes a job's start and, unless it succeeded, its failure.
 * activityLine stamps the log's local time, adds the label and the operation, and trims an
 * overlong line on a CP932 character boundary. ActivityTrace builds a line only while the log is
 * enabled, asking the log itself for the time.
 */
#include "net/activity_log.h"

#include <cstdio>
#include <utility>

#include "core/cp932.h"
#include "core/text_table.h"
#include "net/job_kind.h"
#include "net/timestamped_name.h"

namespace sorvikan::net {
namespace {

// The status window receives each line in a buffer of this size, terminator included.
constexpr std::size_t kLineBuffer = 65536;

}  // namespace

std::tm ActivityLog::localNow() const {
    return localTimeNow();
}

std::string activityLine(const std::tm& time, std::string_view label, std::string_view operation,
                         bool failed) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d/%02d/%02d %02d:%02d:%02d:", time.tm_year + 1900,
                  time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min, time.tm_sec);
    std::string line = stamp;
    if (!label.empty()) {
        line += '[';
        line += label;
        line += ']';
    }
    line += operation;
    if (failed) line += " - NG";
    line += "\r\n";
    // The window's buffer holds kLineBuffer - 1 bytes plus its terminator, so lines of 65536 bytes
    // or more are cut. The loop steps whole characters and stops before one that would pass 65535
    // bytes: a two-byte character starting at byte 65534 is dropped whole, leaving 65534 bytes.
    if (line.size() >= kLineBuffer) {
        // Cut on a character boundary so the window never shows half a double-byte character.
        std::size_t end = 0;
        while (end < line.size()) {
            std::size_t next = end + core::cp932::charLength(line, end);
            if (next > kLineBuffer - 1) break;
            end = next;
        }
        line.resize(end);
    }
    return line;
}

ActivityTrace::ActivityTrace(ActivityLog* log, std::string label, std::string operation)
    : m_log(log), m_label(std::move(label)), m_operation(std::move(operation)) {
    if (m_log && m_log->isEnabled())
        m_log->append(activityLine(m_log->localNow(), m_label, m_operation, false));
}

// The failure line is written only when setSucceeded was never called; a job that succeeded logs
// nothing at its end.
ActivityTrace::~ActivityTrace() {
    if (!m_succeeded && m_log && m_log->isEnabled())
        m_log->append(activityLine(m_log->localNow(), m_label, m_operation, true));
}

std::string_view activityName(JobKind kind) {
    return core::textPiece(core::TextId::JobKindNames, static_cast<std::size_t>(kind));
}

}  // namespace sorvikan::net

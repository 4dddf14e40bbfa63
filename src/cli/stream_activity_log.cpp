/*
 * Writes each job log line to the stream: trailing line breaks are stripped, the text is converted
 * to UTF-8, and it is written and flushed under the lock.
 */
#include "cli/stream_activity_log.h"

#include <ostream>

#include "core/cp932.h"

namespace sorvikan::cli {

void StreamActivityLog::append(std::string line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    std::string utf8 = core::cp932::toUtf8(line);
    std::lock_guard lock(m_mutex);
    m_out << utf8 << '\n' << std::flush;
}

}  // namespace sorvikan::cli

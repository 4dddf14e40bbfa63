/*
 * Formats a broken-down local time and a counter into the shared file-name head, and reads the
 * current local time with the reentrant localtime_r.
 */
#include "net/timestamped_name.h"

#include <cstdio>

namespace sorvikan::net {

std::string timestampedFileName(const std::tm& local, unsigned counter, std::string_view suffix) {
    char head[64];
    // tm_year counts from 1900 and tm_mon from 0.
    std::snprintf(head, sizeof head, "%04d%02d%02d_%02d%02d%02d_%04u", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  counter);
    std::string name(head);
    name += suffix;
    return name;
}

std::tm localTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace sorvikan::net

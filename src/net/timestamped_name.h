#pragma once

// The one shape of the names of traffic dumps and temporary page files:
// "YYYYMMDD_hhmmss_NNNN" and a suffix, so that a folder of them lists in the order they were
// written. Past 9999 the counter takes more digits.

#include <ctime>
#include <string>
#include <string_view>

namespace sorvikan::net {

std::string timestampedFileName(const std::tm& local, unsigned counter, std::string_view suffix);

// The present local time (the C library's, so TZ applies).
std::tm localTimeNow();

}  // namespace sorvikan::net

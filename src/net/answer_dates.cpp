/*
 * Finds a named header's value in a raw block of CR LF separated header lines.
 */
#include "net/answer_dates.h"

#include <cctype>

namespace sorvikan::net {

std::string headerValue(std::string_view headers, std::string_view name) {
    std::string value;
    std::size_t at = 0;
    // Every line is scanned and value overwritten on each match, so with a redirect's headers
    // followed by the final answer's, the final answer's value is returned.
    while (at < headers.size()) {
        std::size_t end = headers.find("\r\n", at);
        if (end == std::string_view::npos) end = headers.size();
        std::string_view line = headers.substr(at, end - at);
        at = end + 2;
        // A line matches only when the name is followed directly by a colon; status lines and
        // lines no longer than the name are skipped.
        if (line.size() <= name.size() || line[name.size()] != ':') continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(line[i])) ==
                   std::tolower(static_cast<unsigned char>(name[i]));
        if (!same) continue;
        line.remove_prefix(name.size() + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        value = std::string(line);
    }
    return value;
}

}  // namespace sorvikan::net

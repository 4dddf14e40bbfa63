#pragma once

// ASCII-only handling of protocol words (header names, cookie attributes, host names, HTML
// tags, INI keys): case folding of 'A'..'Z' and trimming of blanks, the same whatever the
// process's locale. Only those bytes change, so it is for ASCII words, not for CP932 text,
// whose second bytes can fall in 'A'..'Z'.

#include <string>
#include <string_view>

namespace sorvikan::core {

constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// The blanks of a header or INI line, and of a whole text line with its end.
inline constexpr std::string_view kSpaceTab = " \t";
inline constexpr std::string_view kLineBlanks = " \t\r\n";

constexpr std::string_view trimmed(std::string_view text, std::string_view blanks = kSpaceTab) {
    while (!text.empty() && blanks.find(text.front()) != std::string_view::npos)
        text.remove_prefix(1);
    while (!text.empty() && blanks.find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    return text;
}

inline std::string lowerAsciiCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

}  // namespace sorvikan::core

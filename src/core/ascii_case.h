#pragma once

// Case folding of the ASCII letters only. Protocol words (header names, cookie attributes, host
// names, HTML tags, INI keys) ignore their case; bytes of CP932 text and everything outside
// 'A'..'Z' stay as they are, whatever the process's locale.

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

inline std::string lowerAsciiCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

}  // namespace sorvikan::core

#pragma once

// The program's numbered user-visible texts (resources/strings.inc), as CP932 bytes.

#include <cstdio>
#include <string>
#include <string_view>

namespace sorvikan::core {

// The text with this number, zero-terminated; empty when there is none.
std::string_view text(int id);

// printf-style formatting of a text that carries %d/%s/%02d conversions. Arguments are passed
// to snprintf as they are: ints and zero-terminated char pointers.
template <typename... Args>
std::string formatText(std::string_view format, Args... args) {
    std::string fmt(format);
    int n = std::snprintf(nullptr, 0, fmt.c_str(), args...);
    if (n <= 0) return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    std::snprintf(out.data(), out.size() + 1, fmt.c_str(), args...);
    return out;
}

template <typename... Args>
std::string textf(int id, Args... args) {
    return formatText(text(id), args...);
}

// The pieces of a "a|b|c" text, by index; empty past the end.
std::string_view textPiece(int id, std::size_t index);

}  // namespace sorvikan::core

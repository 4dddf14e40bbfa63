#pragma once

// The program's numbered user-visible texts (resources/strings.inc), as CP932 bytes.

#include <cstdio>
#include <string>
#include <string_view>

namespace sorvikan::core {

// One name per text of the table; the value is the text's number there.
enum class TextId : int {
#define SORVIKAN_TEXT(number, name, utf8) name = number,
#include "strings.inc"
#undef SORVIKAN_TEXT
};

// The text, zero-terminated.
std::string_view text(TextId id);

// A menu entry's prompt for the message pane: the prompts carry their command's number. Empty
// for a command without one.
std::string_view commandPrompt(int commandId);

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
std::string textf(TextId id, Args... args) {
    return formatText(text(id), args...);
}

// The pieces of a "a|b|c" text, by index; empty past the end.
std::string_view textPiece(TextId id, std::size_t index);

}  // namespace sorvikan::core

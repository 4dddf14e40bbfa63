#pragma once

// UTF-8 at the program's edges: one scalar at a time, strictly (no overlong forms, no
// surrogates, nothing above U+10FFFF).

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvikan::core::utf8 {

void append(std::string& out, char32_t scalar);

// The scalar starting at s[i], advancing i past it; false (i unchanged) when the bytes there
// are not well-formed UTF-8.
bool next(std::string_view s, std::size_t& i, char32_t& scalar);

}  // namespace sorvikan::core::utf8

#pragma once

// Searches over page text in code page 932. Indexes are byte indexes; every function answers
// -1 when there is no hit and when `from` lies outside 0..text length.
//
// FindExact and FindChar accept a hit only where a character starts, counting characters from
// `from`: a second byte such as 'A' (in "ア") or 0x81 (in "＝") never begins a match. FindNoCase
// steps byte by byte (its markers are markup, whose '<' and '>' are never second bytes), but it
// folds the case of ASCII letters only where the pattern holds a one-byte character, so "ア"
// (83 41) never matches "ヂ" (83 61).

#include <cstddef>
#include <string_view>

namespace sorvikan::site {

// First index at or after `from` where `pattern` starts on a character; an empty pattern is
// found at `from`.
std::ptrdiff_t FindExact(std::string_view text, std::string_view pattern, std::ptrdiff_t from);

// First index at or after `from` where `pattern` matches with ASCII letters compared without
// case; not double-byte aware.
std::ptrdiff_t FindNoCase(std::string_view text, std::string_view pattern, std::ptrdiff_t from);

// Largest index not greater than `from` where `pattern` starts. With case the hit must start a
// character counted from the beginning of the text; without case it is byte-wise like
// FindNoCase.
std::ptrdiff_t FindBackward(std::string_view text, std::string_view pattern, std::ptrdiff_t from,
                            bool noCase);

// First character at or after `from` that is one of the one-byte characters in `set`.
std::ptrdiff_t FindAnyOf(std::string_view text, std::string_view set, std::ptrdiff_t from);

// First character at or after `from` that is the one-byte character c.
std::ptrdiff_t FindChar(std::string_view text, char c, std::ptrdiff_t from);

}  // namespace sorvikan::site

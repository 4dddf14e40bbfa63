/*
 * Builds a compile-time table of every numbered text in strings.inc, converted to CP932 by the _sj
 * literal, sorted by number and checked for duplicate numbers. Lookups binary-search that table
 * and give an empty view for an unknown number.
 */
#include "core/text_table.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "core/cp932.h"
#include "core/cp932_literal.h"

namespace sorvikan::core {
namespace {

using namespace literals;

struct Entry {
    int id;
    std::string_view text;
};

#define SORVIKAN_TEXT(number, name, utf8) Entry{number, utf8##_sj},
constexpr Entry kEntriesUnsorted[] = {
#include "strings.inc"
};
#undef SORVIKAN_TEXT

// The sort makes the table ordered by number, which the lower_bound in byNumber needs.
constexpr auto kEntries = [] {
    std::array<Entry, std::size(kEntriesUnsorted)> a{};
    std::copy(std::begin(kEntriesUnsorted), std::end(kEntriesUnsorted), a.begin());
    std::sort(a.begin(), a.end(), [](const Entry& x, const Entry& y) { return x.id < y.id; });
    return a;
}();

static_assert(std::adjacent_find(kEntries.begin(), kEntries.end(),
                                 [](const Entry& a, const Entry& b) { return a.id == b.id; }) ==
                  kEntries.end(),
              "a text number is used twice");

std::string_view byNumber(int id) {
    auto it = std::lower_bound(kEntries.begin(), kEntries.end(), id,
                               [](const Entry& e, int v) { return e.id < v; });
    return it != kEntries.end() && it->id == id ? it->text : std::string_view{};
}

}  // namespace

std::string_view text(TextId id) {
    return byNumber(static_cast<int>(id));
}

std::string_view commandPrompt(int commandId) {
    return byNumber(commandId);
}

std::string_view textPiece(TextId id, std::size_t index) {
    // '|' can be the trail byte of a double-byte character, so the split walks characters.
    std::string_view s = text(id);
    std::size_t start = 0;
    // Example: for "a|b|c" and index 1, the '|' at 1 drops index to 0 and sets start to 2, and the
    // '|' at 3 then returns "b".
    for (std::size_t i = 0; i < s.size(); i += cp932::charLength(s, i)) {
        if (s[i] != '|') continue;
        if (index == 0) return s.substr(start, i - start);
        --index;
        start = i + 1;
    }
    // The last piece has no '|' after it; an index past the last piece stays nonzero and gives an
    // empty view.
    return index == 0 ? s.substr(start) : std::string_view{};
}

}  // namespace sorvikan::core

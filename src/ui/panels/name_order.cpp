/*
 * Walks both texts one code page 932 character at a time, folds only ASCII A to Z to lower case
 * and returns -1, 0 or 1, so "Ab" equals "aB"; when one text is a prefix of the other, the shorter
 * sorts first.
 */
#include "ui/panels/name_order.h"

#include <cstdint>

#include "core/cp932.h"

namespace sorvikan::ui {

int compareIgnoringAsciiCase(std::string_view a, std::string_view b) {
    auto fold = [](std::uint32_t key) {
        return key >= 'A' && key <= 'Z' ? key + ('a' - 'A') : key;
    };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const std::uint32_t ka = fold(core::cp932::nextKey(a, i));
        const std::uint32_t kb = fold(core::cp932::nextKey(b, j));
        if (ka != kb) return ka < kb ? -1 : 1;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace sorvikan::ui

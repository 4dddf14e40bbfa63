#pragma once

// Comparing code page 932 text without regard to letter case, kana type (hiragana equals
// katakana) and character width, as the system's locale comparison does when told to ignore
// them. Every character code (its byte value, or lead * 256 + trail) folds to the code of one
// character that stands for all its variants; two texts compare equal when their characters
// fold alike one by one. The tables are made by the compiler from the code page's own mapping.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/cp932.h"

namespace sorvikan::tools {

struct Cp932FoldTable {
    static constexpr std::size_t kLeadBytes = 60;  // 0x81..0x9F and 0xE0..0xFC

    std::uint16_t single[256];
    // Indexed by leadIndex(lead) * 256 + trail; a code that is no character folds to itself.
    std::uint16_t dbl[kLeadBytes * 256];

    static constexpr std::size_t leadIndex(unsigned lead) {
        return lead <= 0x9F ? lead - 0x81 : lead - 0xE0 + 31;
    }

    constexpr std::uint16_t fold(std::uint16_t code) const {
        if (code <= 0xFF) return single[code];
        const unsigned lead = code >> 8;
        if (!core::cp932::isLeadByte(static_cast<unsigned char>(lead))) return code;
        return dbl[leadIndex(lead) * 256 + (code & 0xFF)];
    }
};

// Case, kana type and width.
extern const Cp932FoldTable kCaseKanaWidthFold;
// Letter case only (full-width letters stay full-width).
extern const Cp932FoldTable kCaseFold;

// Equal under the table, character by character. A lead byte at the end of a text stands alone.
bool foldedEqual(const Cp932FoldTable& table, std::string_view a, std::string_view b);

inline bool equalIgnoringCaseKanaWidth(std::string_view a, std::string_view b) {
    return foldedEqual(kCaseKanaWidthFold, a, b);
}
inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
    return foldedEqual(kCaseFold, a, b);
}

}  // namespace sorvikan::tools

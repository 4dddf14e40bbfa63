#include "tools/cp932_fold.h"

#include <iterator>

#include "core/cp932_literal.h"

namespace sorvikan::tools {
namespace {

using std::uint16_t;

#include "cp932_decode_table.inc"

// Half-width katakana U+FF61..U+FF9F as their full-width forms; the sound marks become the
// spacing marks the code page has (゛ ゜), as the system's width mapping does.
constexpr char32_t kHalfWidthKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C,
};
static_assert(std::size(kHalfWidthKana) == 0xFF9F - 0xFF61 + 1);

constexpr char32_t foldWidth(char32_t u) {
    if (u >= 0xFF01 && u <= 0xFF5E) return u - 0xFEE0;
    if (u == 0x3000) return 0x20;
    if (u >= 0xFF61 && u <= 0xFF9F) return kHalfWidthKana[u - 0xFF61];
    switch (u) {
        case 0xFFE0:
            return 0xA2;
        case 0xFFE1:
            return 0xA3;
        case 0xFFE2:
            return 0xAC;
        case 0xFFE3:
            return 0xAF;
        case 0xFFE4:
            return 0xA6;
        case 0xFFE5:
            return 0xA5;
        default:
            return u;
    }
}

// The upper-case letters of the scripts the code page holds.
constexpr char32_t foldCase(char32_t u) {
    if (u >= 'A' && u <= 'Z') return u + 0x20;
    if (u >= 0xFF21 && u <= 0xFF3A) return u + 0x20;              // full-width Latin
    if (u >= 0x391 && u <= 0x3A9 && u != 0x3A2) return u + 0x20;  // Greek
    if (u >= 0x410 && u <= 0x42F) return u + 0x20;                // Cyrillic
    if (u >= 0x400 && u <= 0x40F) return u + 0x50;                // Cyrillic Ё and kin
    if (u >= 0x2160 && u <= 0x216F) return u + 0x10;              // Roman numerals
    return u;
}

// Hiragana to katakana, the iteration marks included.
constexpr char32_t foldKana(char32_t u) {
    if ((u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E) return u + 0x60;
    return u;
}

// The code a character folds to: the code page's own code for the folded character, or for the
// character itself when the folded one has none (duplicate codes of one character still fold
// together); a code that is no character folds to itself.
template <class Fold>
constexpr uint16_t foldCode(uint16_t code, Fold fold) {
    const uint16_t u =
        code <= 0xFF ? kCp932SingleToUnicode[code] : kCp932DoubleToUnicode[code - 0x8000];
    if (u == 0xFFFF) return code;
    uint16_t folded = code;
    if (core::detail::findCode(fold(u), folded)) return folded;
    if (core::detail::findCode(u, folded)) return folded;
    return code;
}

template <class Fold>
constexpr Cp932FoldTable makeTable(Fold fold) {
    Cp932FoldTable table{};
    for (unsigned b = 0; b < 256; ++b) table.single[b] = foldCode(static_cast<uint16_t>(b), fold);
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!core::cp932::isLeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0; trail < 256; ++trail)
            table.dbl[Cp932FoldTable::leadIndex(lead) * 256 + trail] =
                foldCode(static_cast<uint16_t>(lead * 256 + trail), fold);
    }
    return table;
}

}  // namespace

constinit const Cp932FoldTable kCaseKanaWidthFold =
    makeTable([](char32_t u) { return foldKana(foldCase(foldWidth(u))); });
constinit const Cp932FoldTable kCaseFold = makeTable([](char32_t u) { return foldCase(u); });

bool foldedEqual(const Cp932FoldTable& table, std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const auto ca = static_cast<uint16_t>(core::cp932::nextKey(a, i));
        const auto cb = static_cast<uint16_t>(core::cp932::nextKey(b, j));
        if (table.fold(ca) != table.fold(cb)) return false;
    }
    return i == a.size() && j == b.size();
}

}  // namespace sorvikan::tools

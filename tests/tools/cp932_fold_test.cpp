// The folding tables against ICU as an outside oracle, over every character of the code page.

#include "tools/cp932_fold.h"

#include <gtest/gtest.h>
#include <unicode/coll.h>
#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/cp932.h"
#include "core/cp932_literal.h"

namespace sorvikan::tools {
namespace {

using namespace core::literals;

// Every code that is a character: byte values and lead * 256 + trail.
std::vector<std::uint16_t> allCharacters() {
    // Collects codes in ascending order: first each single byte that is not a lead byte and
    // decodes to a character, then, for each lead byte, every lead * 256 + trail that decodes. For
    // example, lead 0x83 with trail 0x41 gives 0x8341.
    std::vector<std::uint16_t> codes;
    // Lead bytes are skipped here because alone they are not characters; their pairs come from the
    // next loop.
    for (unsigned b = 0; b < 256; ++b)
        if (!core::cp932::isLeadByte(static_cast<unsigned char>(b)) &&
            core::cp932::decodeCode(static_cast<std::uint16_t>(b)))
            codes.push_back(static_cast<std::uint16_t>(b));
    // Only 0x81 to 0xFC are scanned as leads, and isLeadByte decides which of them really are
    // leads.
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!core::cp932::isLeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0; trail < 256; ++trail) {
            auto code = static_cast<std::uint16_t>(lead * 256 + trail);
            if (core::cp932::decodeCode(code)) codes.push_back(code);
        }
    }
    return codes;
}

icu::UnicodeString unicodeOf(std::uint16_t code) {
    // Dereferences the decoded value without a check, so the code must be a character; this holds
    // for every code from allCharacters and for the codes of the departure literals.
    return icu::UnicodeString(static_cast<UChar32>(*core::cp932::decodeCode(code)));
}

std::string utf8Of(std::uint16_t code) {
    std::string out;
    // Used only to print characters readably in failure messages.
    unicodeOf(code).toUTF8String(out);
    return out;
}

// Only the first character of the text counts; i is the read position and starts at 0.
std::uint16_t codeOf(std::string_view cp932Char) {
    std::size_t i = 0;
    return static_cast<std::uint16_t>(core::cp932::nextKey(cp932Char, i));
}

// Where our tables knowingly part from ICU, as codes of characters.
struct Departure {
    // Each side is CP932 text of one character, turned into a code by codeOf.
    std::string_view a, b;
    const char* why;
};

// Partition of the characters into classes of equal keys.
template <class Key>
std::map<Key, std::set<std::uint16_t>> classes(const std::vector<std::uint16_t>& codes,
                                               auto keyOf) {
    // A std::set keeps each class sorted, so begin() is the class's smallest code, which check
    // uses as its representative.
    std::map<Key, std::set<std::uint16_t>> out;
    for (std::uint16_t code : codes) out[keyOf(code)].insert(code);
    return out;
}

class FoldOracle : public ::testing::Test {
protected:
    void SetUp() override {
        UErrorCode status = U_ZERO_ERROR;
        // A failed ASSERT here returns from SetUp, so the test fails before check runs.
        m_collator.reset(icu::Collator::createInstance(icu::Locale("ja"), status));
        ASSERT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        // Case, width and kana type are tertiary differences; accents and voicing are not.
        m_collator->setStrength(icu::Collator::SECONDARY);
    }

    // A failure is recorded without stopping, and the returned pointer may then be null; check
    // asserts that it is not null before using it.
    std::unique_ptr<icu::Transliterator> transform(const char* id) {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> t(
            icu::Transliterator::createInstance(id, UTRANS_FORWARD, status));
        EXPECT_TRUE(U_SUCCESS(status)) << id << ": " << u_errorName(status);
        return t;
    }

    // 1. Characters folded together are equal for ICU's comparison (unless departed from).
    // 2. The classes are exactly those of ICU's own transforms for width, kana type and case,
    //    apart from the departures.
    void check(const Cp932FoldTable& table, const char* transformId,
               const std::vector<Departure>& departures) {
        // Both orders are inserted because the loops below test ordered pairs (a, b) and (b, a).
        std::set<std::pair<std::uint16_t, std::uint16_t>> allowed;
        for (const Departure& d : departures) {
            allowed.insert({codeOf(d.a), codeOf(d.b)});
            allowed.insert({codeOf(d.b), codeOf(d.a)});
        }
        const auto codes = allCharacters();
        // Guards against a decode scan that finds almost nothing, which would let every later
        // check pass vacuously.
        ASSERT_GT(codes.size(), 7000u);

        auto ours = classes<std::uint16_t>(codes, [&](std::uint16_t c) { return table.fold(c); });
        for (const auto& [folded, members] : ours) {
            // Each member is compared only with the smallest code of its class, not with every
            // other member.
            const std::uint16_t first = *members.begin();
            for (std::uint16_t c : members) {
                UErrorCode status = U_ZERO_ERROR;
                // The status is not inspected; only an exact UCOL_EQUAL result counts as equal.
                if (m_collator->compare(unicodeOf(first), unicodeOf(c), status) == UCOL_EQUAL)
                    continue;
                EXPECT_TRUE(allowed.contains({first, c}))
                    << "folded together but different for ICU: " << utf8Of(first) << " "
                    << utf8Of(c);
            }
        }

        // Second oracle: ICU's transform chain gives its own partition, which must match ours in
        // both directions.
        auto t = transform(transformId);
        ASSERT_TRUE(t);
        auto theirs = classes<std::u16string>(codes, [&](std::uint16_t c) {
            icu::UnicodeString s = unicodeOf(c);
            t->transliterate(s);
            // The key is the whole transformed UTF-16 text, so characters that transform to the
            // same string share a class.
            return std::u16string(s.getBuffer(), static_cast<std::size_t>(s.length()));
        });
        auto sameClass = [&](std::uint16_t a, std::uint16_t b) {
            return table.fold(a) == table.fold(b);
        };
        // ICU to ours: every pair in an ICU class must fold to the same code. Pairs with a == b
        // pass trivially.
        for (const auto& [key, members] : theirs) {
            for (std::uint16_t a : members)
                for (std::uint16_t b : members)
                    if (!sameClass(a, b) && !allowed.contains({a, b}))
                        ADD_FAILURE() << "alike for ICU but not folded together: " << utf8Of(a)
                                      << " " << utf8Of(b);
        }
        // Ours to ICU: every pair in one of our classes must transform to equal strings. Each
        // character is transformed again for every pair.
        for (const auto& [folded, members] : ours) {
            for (std::uint16_t a : members) {
                for (std::uint16_t b : members) {
                    icu::UnicodeString ua = unicodeOf(a), ub = unicodeOf(b);
                    t->transliterate(ua);
                    t->transliterate(ub);
                    if (ua != ub && !allowed.contains({a, b}))
                        ADD_FAILURE() << "folded together but apart for ICU: " << utf8Of(a) << " "
                                      << utf8Of(b);
                }
            }
        }
    }

    std::unique_ptr<icu::Collator> m_collator;
};

// Width, then katakana to hiragana, then lower case. The departures exempt the pairs whose folding
// knowingly differs from ICU's.
TEST_F(FoldOracle, CaseKanaTypeAndWidthFoldAsIcuComparesEveryCharacter) {
    check(kCaseKanaWidthFold, "Halfwidth-Fullwidth; Katakana-Hiragana; Any-Lower",
          {{"ﾞ"_sj, "゛"_sj,
            "the half-width sound marks widen to the spacing marks of the code page"},
           {"ﾟ"_sj, "゜"_sj, "as above"},
           {"ヵ"_sj, "カ"_sj, "small kana stay apart from their full-size forms"},
           {"ヵ"_sj, "か"_sj, "as above"},
           {"ヵ"_sj, "ｶ"_sj, "as above"},
           {"ヶ"_sj, "ケ"_sj, "as above"},
           {"ヶ"_sj, "け"_sj, "as above"},
           {"ヶ"_sj, "ｹ"_sj, "as above"}});
}

// The case-only table must agree with lower-casing alone, with no exemptions.
TEST_F(FoldOracle, CaseFoldsAsIcuComparesEveryCharacter) {
    check(kCaseFold, "Any-Lower", {});
}

// Whole-string comparison with both tables, including texts that hold bytes that are not
// characters.
TEST(Cp932Fold, ComparesCharacterByCharacter) {
    struct Case {
        std::string_view a, b;
        bool caseKanaWidth, caseOnly;
    };
    // "ガ" against "ｶﾞ": both are two bytes, but one double-byte character never equals two
    // half-width ones. "a\x83" ends in a lone lead byte, which compares as itself while "a" and
    // "A" still fold.
    const Case cases[] = {
        {"Nikon", "NIKON", true, true},
        {"ＮＩＫＯＮ"_sj, "ｎｉｋｏｎ"_sj, true, true},
        {"ＮＩＫＯＮ"_sj, "nikon", true, false},
        {"かめら"_sj, "カメラ"_sj, true, false},
        {"ｶﾒﾗ"_sj, "カメラ"_sj, true, false},
        {"ガ"_sj, "ｶﾞ"_sj, false, false},  // two characters against one
        {"あ"_sj, "ぁ"_sj, false, false},
        {"abc", "abcd", false, false},
        {"", "", true, true},
        // Codes that are no characters compare as themselves.
        {"\x85\x40", "\x85\x40", true, true},
        {"\x85\x40", "\x85\x41", false, false},
        {"a\x83", "A\x83", true, true},
    };
    // Each case checks both functions, and the message shows the first text in UTF-8.
    for (const Case& c : cases) {
        EXPECT_EQ(equalIgnoringCaseKanaWidth(c.a, c.b), c.caseKanaWidth)
            << core::cp932::toUtf8(c.a);
        EXPECT_EQ(equalIgnoringCase(c.a, c.b), c.caseOnly) << core::cp932::toUtf8(c.a);
    }
}

}  // namespace
}  // namespace sorvikan::tools

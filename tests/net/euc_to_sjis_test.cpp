/*
 * Tests `EucToSjis`, which turns EUC-JP page bytes into CP932 Shift_JIS, and `declareShiftJis`,
 * which makes a page's head declare Shift_JIS. Named case tables cover ordinary and damaged input,
 * and a seeded random run checks the shape of the output for arbitrary bytes. The `Iconv` wrapper
 * owns one glibc conversion descriptor and resets it before each use. Through it, every decodable
 * JIS X 0208 cell and every half-width katakana is compared against glibc's CP932 output.
 */
#include "net/euc_to_sjis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "../support/cp932_text.h"
#include "core/cp932_literal.h"

namespace sorvikan::net {
namespace {

using namespace core::literals;

using test::sj;

// An incomplete sequence at the very end is dropped, while a byte that starts nothing becomes '?'.
// A broken supplementary sequence gives two '?' and keeps the following ASCII. Only the exact
// lowercase charset=euc-jp is renamed. The "?\?<" spelling keeps the two question marks and '<'
// from forming a trigraph.
TEST(EucToSjis, Conversions) {
    struct Case {
        const char* what;
        std::string euc, sjis;
    } cases[] = {
        {"hiragana", "\xA4\xA2", "\x82\xA0"},
        {"first kanji", "\xB0\xA1", "\x88\x9F"},
        {"katakana, odd row", "\xA5\xA2", "\x83\x41"},
        {"second byte past 0x7F", "\xA5\xE0", "\x83\x80"},
        {"last row", "\xF4\xA6", "\xEA\xA4"},
        {"NEC symbol row", "\xAD\xA1", sj("①"_sj)},
        {"ASCII untouched", "<a href=\"x\">\t\r\n", "<a href=\"x\">\t\r\n"},
        {"mixed", "a\xA4\xA2<b>\xB0\xA1", "a\x82\xA0<b>\x88\x9F"},
        {"lone byte at the end", "ab\xA4", "ab"},
        {"lone byte alone", "\xA4", ""},
        {"empty", "", ""},
        {"half-width katakana", "\x8E\xB1\x8E\xDF", "\xB1\xDF"},
        {"half-width katakana cut off", "x\x8E", "x"},
        {"supplementary kanji", "\x8F\xB0\xA1!", sj("〓"_sj) + "!"},
        {"supplementary kanji cut off", "x\x8F\xB0", "x"},
        {"broken supplementary kanji", "\x8F\xB0<", "?\?<"},
        {"first byte before ASCII keeps the ASCII", "\xA4<b>", "?<b>"},
        {"bytes that start nothing", "\x80\xA0\xFF\x8E\x41", "????A"},
        {"declaration renamed", "charset=euc-jp\"", "charset=x-sjis\""},
        {"declaration in another case kept", "charset=EUC-JP", "charset=EUC-JP"},
        {"every declaration", "charset=euc-jp charset=euc-jp", "charset=x-sjis charset=x-sjis"},
    };
    // `c.what` names the failing row, since every row reports from this one line.
    for (const auto& c : cases) EXPECT_EQ(EucToSjis(c.euc), c.sjis) << c.what;
}

// Damaged bodies: never longer than the input, and every byte of 0x80 or more that comes out
// is part of a complete two-byte character or a half-width katakana.
TEST(EucToSjis, ArbitraryBytes) {
    // The fixed seed replays the same 20000 inputs on every run, so a failure can be reproduced.
    std::mt19937 rng(5);
    for (int round = 0; round < 20000; ++round) {
        std::string euc;
        // `rng() % 24` gives 0 to 23 bytes, so empty input is among the rounds.
        for (std::size_t n = rng() % 24; n > 0; --n) {
            const unsigned char picks[] = {'a',  '<',  0x8E, 0x8F, 0xA1,
                                           0xB0, 0xDF, 0xFE, 0x80, 0xFF};
            // A nonzero `rng() % 3` (two draws in three) picks one of the listed lead, boundary
            // and ASCII bytes; otherwise the byte is any value.
            euc += static_cast<char>(rng() % 3 ? picks[rng() % sizeof picks] : rng() % 256);
        }
        std::string sjis = EucToSjis(euc);
        // Conversion never lengthens the text, so dropped or replaced bytes never add any.
        ASSERT_LE(sjis.size(), euc.size());
        for (std::size_t i = 0; i < sjis.size(); ++i) {
            auto b = static_cast<unsigned char>(sjis[i]);
            // A lone byte in 0xA1–0xDF is accepted on its own, as a half-width katakana.
            if (b >= 0xA1 && b <= 0xDF) continue;
            if (b >= 0x80) {
                // Any other high byte must be a lead byte in 0x81–0xEF with a byte after it. `++i`
                // then skips that trail byte, which may be any value and so is not judged on its
                // own.
                ASSERT_TRUE(b >= 0x81 && b <= 0xEF && i + 1 < sjis.size())
                    << testing::PrintToString(euc);
                ++i;
            }
        }
    }
}

// The output-parameter form replaces what `out` held: the old text is longer, and no tail of it
// may remain.
TEST(EucToSjis, ReusesOutput) {
    std::string out = "old contents that are longer";
    EucToSjis("\xA4\xA2", out);
    EXPECT_EQ(out, "\x82\xA0");
}

// The charset in a head declaration is changed whatever its case. A head without one gets the META
// line before the closing tag, which is found without regard to case. A declaration only in the
// body does not count, and a page with no head end is left alone.
TEST(DeclareShiftJis, Head) {
    const std::string meta =
        "<META http-equiv=\"Content-Type\" content=\"charset=Shift_JIS;\"/>\r\n";
    struct Case {
        const char* what;
        std::string page, expected;
    } cases[] = {
        {"declaration in the head", "<head><meta content=\"text/html; charset=EUC-JP\"></head>x",
         "<head><meta content=\"text/html; charset=Shift_JIS\"></head>x"},
        {"no declaration", "<HEAD><title>t</title></HEAD><body>",
         "<HEAD><title>t</title>" + meta + "</HEAD><body>"},
        {"declaration only in the body", "<head></Head><p>charset=euc-jp",
         "<head>" + meta + "</Head><p>charset=euc-jp"},
        {"no head end", "<p>charset=euc-jp</p>", "<p>charset=euc-jp</p>"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        std::string page = c.page;
        declareShiftJis(page);
        EXPECT_EQ(page, c.expected) << c.what;
    }
}

TEST(DeclareShiftJis, AfterConversion) {
    // The exact-case declaration is renamed by the conversion already; the head then has none
    // that the POST step recognises and gets the META line.
    std::string page = EucToSjis("<head><meta charset=euc-jp></head>");
    // `page` already holds the converted text, which is why the renamed charset is present and the
    // META line is added.
    declareShiftJis(page);
    EXPECT_EQ(page,
              "<head><meta charset=x-sjis><META http-equiv=\"Content-Type\" "
              "content=\"charset=Shift_JIS;\"/>\r\n</head>");
}

// Owns one iconv descriptor. Copying is deleted so the descriptor is closed exactly once.
class Iconv {
public:
    // `iconv_open` returns (iconv_t)-1 on failure. `ok()` tests for it, and the destructor closes
    // only a valid descriptor.
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv() {
        if (ok()) iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    // False when iconv refuses any of the input.
    bool convert(const std::string& in, std::string& out) {
        // Calling iconv with null input resets the descriptor's shift state, so each conversion
        // starts clean.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        // Reserves four bytes per input byte plus eight; a two-byte cell gets a 16-byte buffer.
        out.assign(in.size() * 4 + 8, '\0');
        char* src = const_cast<char*>(in.data());
        char* dst = out.data();
        std::size_t srcLeft = in.size(), dstLeft = out.size();
        // iconv returns (size_t)-1 when it refuses or cannot finish the input; `out` is then left
        // untrimmed and the caller must ignore it.
        if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1))
            return false;
        // `dstLeft` is what remains unused, so this keeps only the bytes written.
        out.resize(out.size() - dstLeft);
        return true;
    }

private:
    iconv_t m_cd;
};

// Every JIS X 0208 character that glibc decodes must come out as glibc's CP932 writes it.
TEST(EucToSjis, AgreesWithIconvOnEveryJisX0208Character) {
    // `decode` tells which cells glibc knows at all; `toCp932` supplies the expected bytes.
    Iconv decode("UTF-8", "EUC-JP"), toCp932("CP932", "EUC-JP");
    ASSERT_TRUE(decode.ok() && toCp932.ok());
    int compared = 0;
    std::vector<std::string> noCp932Form;
    std::string utf8, expected;
    for (int row = 1; row <= 94; ++row) {
        for (int cell = 1; cell <= 94; ++cell) {
            // Rows and cells 1–94 become bytes 0xA1–0xFE.
            const std::string euc{static_cast<char>(0xA0 + row), static_cast<char>(0xA0 + cell)};
            // Cells glibc cannot decode are unassigned and are skipped.
            if (!decode.convert(euc, utf8)) continue;
            // Cells that glibc decodes but cannot write in CP932 are collected for the report
            // instead of being compared.
            if (!toCp932.convert(euc, expected)) {
                noCp932Form.push_back(std::to_string(row) + "-" + std::to_string(cell) + " " +
                                      utf8);
                continue;
            }
            ++compared;
            EXPECT_EQ(EucToSjis(euc), expected) << "row " << row << " cell " << cell << " " << utf8;
        }
    }
    EXPECT_GT(compared, 6800);  // JIS X 0208 has 6879 characters
    std::string skipped;
    for (const auto& s : noCp932Form) skipped += s + "; ";
    // Stores the skipped list in the test's XML output as well as printing it.
    RecordProperty("NoCp932Form", skipped);
    std::cout << compared << " characters compared; without a CP932 form in iconv: " << skipped
              << "\n";
}

// iconv agrees on half-width katakana too.
TEST(EucToSjis, HalfWidthKatakanaAgreesWithIconv) {
    Iconv toCp932("CP932", "EUC-JP");
    ASSERT_TRUE(toCp932.ok());
    std::string expected;
    for (int b = 0xA1; b <= 0xDF; ++b) {
        // Each half-width katakana is 0x8E followed by one byte in 0xA1–0xDF.
        const std::string euc{'\x8E', static_cast<char>(b)};
        ASSERT_TRUE(toCp932.convert(euc, expected)) << b;
        EXPECT_EQ(EucToSjis(euc), expected) << b;
    }
}

}  // namespace
}  // namespace sorvikan::net

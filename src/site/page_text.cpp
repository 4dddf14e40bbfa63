/*
 * Shapes and parses text taken from the site's pages, stepping through it one code-page-932
 * character at a time with cp932::charLength, so a double-byte character is never split and its
 * trailing byte is never tested as ASCII. TrimSpace, CollapseRuns, TruncateBytes and NormalizeText
 * shape strings. leadingNumber gives ParseYen and ParseCount an atoi-like reading that first drops
 * chosen characters. ParseSiteDate strips the date unit characters, reads four numbers and picks
 * the year. UrlEncode builds form values.
 */
#include "site/page_text.h"

#include <limits>

#include "core/cp932.h"
#include "core/cp932_literal.h"
#include "site/field_tokenizer.h"
#include "site/sjis_search.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;
namespace cp932 = core::cp932;

constexpr bool isTrimSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
constexpr bool isCSpace(char c) {
    // Adds \v and \f, the set that C's isspace treats as blank in the default locale; TrimSpace
    // uses the narrower set.
    return isTrimSpace(c) || c == '\v' || c == '\f';
}

bool isChar(std::string_view text, std::size_t i, std::size_t len, std::string_view c) {
    // Compares whole characters: a two-byte character never matches a one-byte c because the
    // lengths differ.
    return len == c.size() && text.compare(i, len, c) == 0;
}

// The C library's string-to-integer reading (white space, a sign, digits) over the text with
// every character for which `removed` is true taken out first. Out-of-range values stop at the
// limits of the type instead of being undefined.
template <typename Removed>
std::int32_t leadingNumber(std::string_view text, Removed removed) {
    enum { Space, Sign, Digits } phase = Space;
    bool negative = false;
    std::int64_t value = 0;
    // kLimit is 2^31, the size of INT32_MIN, so "-2147483648" reads exactly while positive values
    // are capped one lower.
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = cp932::charLength(text, i);
        std::size_t at = i;
        i += len;
        // Removed characters are skipped in every phase, so with commas removed "1,234" reads 1234
        // and " ,-5" reads -5.
        if (removed(text, at, len)) continue;
        char c = text[at];
        if (phase == Space) {
            // Only leading white space is skipped; the first other character moves the phase on to
            // the sign.
            if (len == 1 && isCSpace(c)) continue;
            phase = Sign;
        }
        if (phase == Sign) {
            phase = Digits;
            if (len == 1 && (c == '+' || c == '-')) {
                negative = c == '-';
                continue;
            }
        }
        // Any other character, a double-byte one included, ends the number; with no digits the
        // value stays 0.
        if (len != 1 || c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        // Clamping after each digit keeps value bounded, so a long run of digits cannot overflow
        // int64.
        if (value > kLimit) value = kLimit;
    }
    // -value is never below -2^31, so it fits in int32.
    if (negative) return static_cast<std::int32_t>(-value);
    // Positive values at the cap become INT32_MAX: "99999999999" reads as 2147483647.
    return static_cast<std::int32_t>(value < kLimit ? value : kLimit - 1);
}

bool isComma(std::string_view text, std::size_t i, std::size_t len) {
    return isChar(text, i, len, ",");
}

}  // namespace

std::string_view TrimSpace(std::string_view text) {
    std::size_t b = 0, e = text.size();
    while (b < e && isTrimSpace(text[b])) ++b;
    while (e > b && isTrimSpace(text[e - 1])) --e;
    return text.substr(b, e - b);
}

std::string CollapseRuns(std::string_view text, char c, std::size_t n) {
    std::string out;
    out.reserve(text.size());
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = cp932::charLength(text, i);
        // Only the one-byte character c counts; any other character, even a double-byte one with
        // the same lead byte value, resets the run.
        if (len == 1 && text[i] == c) {
            // Example: CollapseRuns("a---b", '-', 2) gives "a--b"; with n of 0 every c is removed.
            if (run++ < n) out += c;
        } else {
            out.append(text, i, len);
            run = 0;
        }
        i += len;
    }
    return out;
}

std::string_view TruncateBytes(std::string_view text, std::size_t n) {
    // Text that is short enough comes back unchanged without being stepped through.
    if (text.size() <= n) return text;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t len = cp932::charLength(text, i);
        // Example: "a" followed by two double-byte characters with n=4: i reaches 1, then 3, and
        // the last character would end at 5, so 3 bytes are kept.
        if (i + len > n) break;
        i += len;
    }
    return text.substr(0, i);
}

std::string NormalizeText(std::string_view text) {
    constexpr std::size_t kMaxBytes = 1000;
    constexpr std::string_view kNbsp = "&nbsp;";
    std::string out;
    out.reserve(text.size() < kMaxBytes ? text.size() : kMaxBytes + 1);
    bool afterSpace = false;
    // The loop stops once out passes 1000 bytes, so a huge input is not copied whole; the resize
    // below cuts back to a character boundary.
    for (std::size_t i = 0; i < text.size() && out.size() <= kMaxBytes;) {
        std::size_t len = cp932::charLength(text, i);
        bool space = false;
        // "&nbsp;" is tested at each character start, before the space check, and uses up its six
        // bytes at once.
        if (text.compare(i, kNbsp.size(), kNbsp) == 0) {
            len = kNbsp.size();
            space = true;
        } else {
            space = isChar(text, i, len, " ") || isChar(text, i, len, "　"_sj);
        }
        if (space) {
            // Any mix of spaces, full-width spaces and "&nbsp;" gives one space, so "a&nbsp; b"
            // becomes "a b"; leading and trailing spaces are kept, not trimmed.
            if (!afterSpace) out += ' ';
        } else {
            out.append(text, i, len);
        }
        afterSpace = space;
        i += len;
    }
    out.resize(TruncateBytes(out, kMaxBytes).size());
    return out;
}

bool ParseYen(std::string_view text, std::int32_t& value) {
    constexpr std::string_view kYen = "円"_sj;
    // The "円" is searched for anywhere in the text, on character boundaries, not only after the
    // number.
    if (FindExact(text, kYen, 0) < 0) return false;
    // "1,200円" reads 1200; "円" alone reads 0 and still returns true.
    value = leadingNumber(text, [&](std::string_view t, std::size_t i, std::size_t len) {
        return isComma(t, i, len) || isChar(t, i, len, kYen);
    });
    return true;
}

std::int32_t ParseCount(std::string_view text) {
    return leadingNumber(text, isComma);
}

bool ParseSiteDate(std::string_view text, core::OleDate& out, core::OleDate now) {
    static constexpr std::string_view kUnits[] = {"月"_sj, "日"_sj, "時"_sj, "分"_sj};
    std::string plain;
    plain.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = cp932::charLength(text, i);
        bool unit = false;
        // Each of 月, 日, 時 and 分 is dropped, so "1月 5日 22時 30分" becomes "1 5 22 30"; the parts rely
        // on the spaces in the text to stay apart.
        for (auto u : kUnits) unit = unit || isChar(text, i, len, u);
        if (!unit) plain.append(text, i, len);
        i += len;
    }
    FieldTokenizer fields(TrimSpace(plain));
    int part[4];
    for (int& p : part) {
        if (!fields.NextToken(" ")) return false;
        // Nothing is removed here; a token that does not start with a digit reads 0.
        p = leadingNumber(fields.token(),
                          [](std::string_view, std::size_t, std::size_t) { return false; });
    }
    auto today = now.toTm();
    if (!today) return false;
    // Example: in December a date in month 1 or 2 goes to next year; from January to June a date
    // in months 10 to 12 goes to last year; all other dates take the current year.
    const int month = part[0], thisMonth = today->tm_mon + 1;
    int year = today->tm_year + 1900;
    // The site leaves the year out; pages show dates a few months around today.
    if (thisMonth == 12 && (month == 1 || month == 2))
        ++year;
    else if (thisMonth <= 6 && month >= 10)
        --year;
    core::OleDate date = core::OleDate::fromParts(year, month, part[1], part[2], part[3], 0);
    // Parts that make no valid date, such as month 13, leave out unchanged.
    if (!date.isValid()) return false;
    out = date;
    return true;
}

std::string UrlEncode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    auto escape = [&](unsigned char b) {
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = cp932::charLength(text, i);
        auto b = static_cast<unsigned char>(text[i]);
        // Both bytes of a double-byte character are escaped, even a trailing byte that looks like
        // an ASCII letter.
        if (len == 2) {
            escape(b);
            escape(static_cast<unsigned char>(text[i + 1]));
        } else if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
                   b == '/' || b == '.') {
            out += static_cast<char>(b);
        } else if (isCSpace(static_cast<char>(b))) {
            out += '+';
        } else {
            escape(b);
        }
        i += len;
    }
    return out;
}

}  // namespace sorvikan::site

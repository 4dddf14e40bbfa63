/*
 * Turns raw query and form bytes into UTF-8 and shapes small values for the list pages.
 * decodeQueryText lets pure ASCII through unchanged, then normalises the encoding name and picks
 * one of three paths: a UTF-8 shape check, the CP932 table, or an iconv EUC-JP conversion. The two
 * checkers and the converter in the anonymous namespace serve only that path. The other functions
 * stand alone: percent-encoding for links, bounded query numbers, byte-limited UTF-8 cuts, and the
 * time-left and rating texts.
 */
#include "sim/page_parts.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>

#include "core/cp932.h"

namespace sorvikan::sim {

namespace {

bool isAscii(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Checks only the shape of the bytes. The lead byte sets the length: C2–DF two, E0–EF three, F0–F4
// four. Every byte after it must be 10xxxxxx. A C0, C1 or F5-and-above lead, or a stray
// continuation byte, gets length 0 and refuses the text.
bool isUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                                                           : 0;
        // A sequence that runs past the end also refuses the text, such as a lone E3 as the last
        // byte.
        if (length == 0 || i + length > bytes.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        i += length;
    }
    return true;
}

// Strict: any byte sequence that is no EUC-JP character refuses the whole text. The variant is
// the one the pages are written in, so text taken from a page comes back as the same characters.
std::optional<std::string> eucJpToUtf8(std::string_view bytes) {
    iconv_t cd = iconv_open("UTF-8", "EUC-JP-MS");
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    // Starts at one and a half times the input plus 16 bytes of slack. A two-byte EUC-JP character
    // becomes three UTF-8 bytes, so text of such characters fits in the first pass.
    std::string out(bytes.size() * 3 / 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::size_t done = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = out.data() + done;
        std::size_t outLeft = out.size() - done;
        std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // iconv advances in and outPtr itself. done is recomputed from what is left, so the next
        // pass resumes after the bytes already written, even after a resize has moved the buffer.
        done = out.size() - outLeft;
        if (rc != static_cast<std::size_t>(-1)) break;
        // Only a full output buffer is worth a retry: the buffer doubles and conversion resumes
        // from the same input position. Any other error, an invalid or truncated sequence, refuses
        // the whole text.
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        out.resize(out.size() * 2);
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    out.resize(done);
    return out;
}

}  // namespace

std::string percentEncode(std::string_view bytes) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') ||
            b == '-' || b == '.' || b == '_' || b == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0x0F];
        }
    }
    return out;
}

std::optional<std::string> decodeQueryText(std::string_view bytes, std::string_view encoding) {
    // Pure ASCII reads the same in every encoding handled here, so it needs no hint and no
    // conversion.
    if (isAscii(bytes)) return std::string(bytes);
    std::string name;
    // The name is upper-cased with "-" and "_" dropped, so "utf-8", "UTF_8" and "Utf8" all become
    // UTF8, and "Shift_JIS" becomes SHIFTJIS. Any other name, an empty one included, falls through
    // to EUC-JP.
    for (char c : encoding) {
        if (c == '-' || c == '_') continue;
        name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    if (name == "UTF8") {
        if (!isUtf8(bytes)) return std::nullopt;
        return std::string(bytes);
    }
    if (name == "SHIFTJIS" || name == "SJIS" || name == "CP932") {
        std::string text = core::cp932::toUtf8(bytes);
        // toUtf8 marks what is no CP932 with U+FFFD; such bytes were never Shift_JIS text.
        if (text.find("\xEF\xBF\xBD") != std::string::npos) return std::nullopt;
        return text;
    }
    return eucJpToUtf8(bytes);
}

int queryNumber(std::string_view text, int fallback, int low, int high) {
    int value = 0;
    // from_chars takes no leading space or plus sign. So " 5" and "+5" give fallback, as do
    // "12abc" (end stops early) and a value beyond int (an error code is set).
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return fallback;
    if (value < low || value > high) return fallback;
    return value;
}

std::string cutUtf8(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // Steps back over continuation bytes to the start of the character that straddles the limit.
    // Example: "あい" is six bytes. With maxBytes 4, text[4] is a continuation byte and text[3] is
    // the lead of い, so the cut lands at 3 and only あ is kept.
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return std::string(text.substr(0, cut));
}

std::string timeLeftText(WallMicros now, const Auction& auction) {
    if (auction.endedAt(now)) return "終了";
    // Rounds up to whole seconds, so 0.2 s left shows as 1秒 rather than 0秒. Only the largest unit
    // is then shown, truncated: 90061 s is 1日 and 7200 s is 2時間.
    const long long seconds = (auction.endTime - now + kMicrosPerSecond - 1) / kMicrosPerSecond;
    if (seconds >= 86400) return std::to_string(seconds / 86400) + "日";
    if (seconds >= 3600) return std::to_string(seconds / 3600) + "時間";
    if (seconds >= 60) return std::to_string(seconds / 60) + "分";
    return std::to_string(seconds) + "秒";
}

std::string sellerRatingText(const Seller* seller) {
    // A missing seller record and one marked new both show 新規 instead of a number.
    if (!seller || seller->isNew) return "新規";
    return std::to_string(seller->rating);
}

}  // namespace sorvikan::sim

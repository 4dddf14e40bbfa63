/*
 * Shared helpers for commands. fail and failWithText throw CommandError for runCli to report.
 * engineText and readPasswordLine turn terminal UTF-8 into CP932 and fail rather than lose
 * characters. parseInt32 accepts only a whole decimal number.
 */
#include "cli/cli_support.h"

#include <openssl/crypto.h>

#include <charconv>
#include <istream>

#include "core/cp932.h"

namespace sorvikan::cli {

void fail(const std::string& utf8Message) {
    throw CommandError(utf8Message);
}

void failWithText(std::string_view cp932Text) {
    throw CommandError(core::cp932::toUtf8(cp932Text));
}

std::string engineText(std::string_view utf8, std::string_view what) {
    auto text = core::cp932::fromUtf8Strict(utf8);
    if (!text)
        fail(std::string(what) + " cannot be written in code page 932: " + std::string(utf8));
    return *text;
}

std::string readPasswordLine(std::istream& in) {
    std::string line;
    // This fails only when nothing at all could be read. An empty first line passes, so the
    // password becomes the empty string.
    if (!std::getline(in, line) && line.empty()) fail("no password on standard input");
    // Drops the carriage return of a CRLF line end, so it does not become part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto text = core::cp932::fromUtf8Strict(line);
    // The UTF-8 copy is wiped before the conversion result is checked, so it is cleared even when
    // conversion fails.
    OPENSSL_cleanse(line.data(), line.size());
    if (!text) fail("the password cannot be written in code page 932");
    return *text;
}

std::optional<std::int32_t> parseInt32(std::string_view text) {
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes a leading '-' but no '+' or blanks. The end check rejects trailing text
    // such as "12x", and "2147483648" fails with out-of-range.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace sorvikan::cli

#include "core/html_entities.h"

#include <cstdint>

#include "core/cp932.h"
#include "core/cp932_literal.h"

namespace sorvikan::core {
namespace {

using namespace core::literals;

constexpr std::string_view kGeta = "〓"_sj;

struct Named {
    std::string_view name;
    char c;
};
constexpr Named kNamed[] = {
    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '},
};

int digitValue(char c, bool hex) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hex) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendScalar(std::string& out, char32_t scalar) {
    if (scalar < 0x20 || scalar == 0x7F) {
        out += ' ';
        return;
    }
    if (scalar < 0x80) {
        out += static_cast<char>(scalar);
        return;
    }
    const bool noCharacter = (scalar >= 0xD800 && scalar <= 0xDFFF) || scalar > 0x10FFFF;
    const auto code = noCharacter ? std::nullopt : core::cp932::encodeScalar(scalar);
    if (!code) {
        out += kGeta;
    } else if (*code > 0xFF) {
        out += static_cast<char>(*code >> 8);
        out += static_cast<char>(*code & 0xFF);
    } else {
        out += static_cast<char>(*code);
    }
}

// The reference at text[at] ("&#..."); on success appends its character and returns the
// number of bytes it takes, else 0.
std::size_t numericReference(std::string_view text, std::size_t at, std::string& out) {
    std::size_t i = at + 2;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t digitsStart = i;
    // Saturates well above the last code point, so that a long run of digits stays "no
    // character" instead of wrapping into one.
    std::uint32_t value = 0;
    for (int d; i < text.size() && (d = digitValue(text[i], hex)) >= 0; ++i)
        value = value > 0x10FFFF ? value : value * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
    if (i == digitsStart) return 0;
    if (i < text.size() && text[i] == ';') ++i;
    appendScalar(out, value == 0 ? char32_t{0xFFFD} : static_cast<char32_t>(value));
    return i - at;
}

}  // namespace

std::string decodeEntities(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    // '&' is never the second byte of a CP932 character, so a byte search cannot land inside
    // one.
    for (std::size_t at; (at = text.find('&', from)) != std::string_view::npos;) {
        out.append(text, from, at - from);
        std::size_t taken = 0;
        if (at + 1 < text.size() && text[at + 1] == '#') {
            taken = numericReference(text, at, out);
        } else {
            for (const Named& named : kNamed) {
                const std::string_view rest = text.substr(at + 1);
                if (rest.size() > named.name.size() && rest.starts_with(named.name) &&
                    rest[named.name.size()] == ';') {
                    out += named.c;
                    taken = named.name.size() + 2;
                    break;
                }
            }
        }
        if (taken == 0) {
            out += '&';
            taken = 1;
        }
        from = at + taken;
    }
    out.append(text, from);
    return out;
}

}  // namespace sorvikan::core

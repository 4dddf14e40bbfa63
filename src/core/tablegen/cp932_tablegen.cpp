// Build-time generator: asks glibc iconv how every code page 932 byte sequence maps to Unicode
// and back, and writes the two tables the engine's text module compiles in. Running iconv once
// at build time keeps the run-time conversion free of iconv state and lets Japanese literals be
// converted by the compiler.
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<std::string> convert(iconv_t cd, const std::string& in) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return std::nullopt;
    if (iconv(cd, nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return std::nullopt;
    out.resize(out.size() - dstLeft);
    return out;
}

std::optional<uint32_t> decode(iconv_t toUcs, const std::string& bytes) {
    auto u = convert(toUcs, bytes);
    if (!u || u->size() != 4) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(u->data());
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

bool isLead(int b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DECODE_INC ENCODE_INC\n", argv[0]);
        return 2;
    }
    iconv_t toUcs = iconv_open("UCS-4LE", "CP932");
    iconv_t fromUcs = iconv_open("CP932", "UCS-4LE");
    // iconv_open reports failure as (iconv_t)-1.
    // NOLINTNEXTLINE(performance-no-int-to-ptr)
    if (toUcs == reinterpret_cast<iconv_t>(-1) || fromUcs == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv_open CP932");
        return 1;
    }

    // Code (single byte value, or lead * 256 + trail) -> Unicode scalar; 0xFFFF = undefined.
    std::vector<uint16_t> single(256, 0xFFFF);
    std::vector<uint16_t> dbl(65536, 0xFFFF);
    std::map<uint32_t, uint16_t> encode;

    for (int b = 0; b < 256; ++b) {
        if (isLead(b)) continue;
        if (auto u = decode(toUcs, std::string(1, char(b))); u && *u <= 0xFFFF)
            single[b] = uint16_t(*u);
    }
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLead(lead)) continue;
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) continue;
            std::string s{char(lead), char(trail)};
            if (auto u = decode(toUcs, s); u && *u <= 0xFFFF)
                dbl[lead * 256 + trail] = uint16_t(*u);
        }
    }
    // The reverse direction uses iconv's own choice among duplicate codes (NEC/IBM rows).
    auto addEncoding = [&](uint16_t u) {
        if (encode.count(u)) return;
        std::string ucs{char(u & 0xFF), char(u >> 8), 0, 0};
        auto bytes = convert(fromUcs, ucs);
        if (!bytes || bytes->empty() || bytes->size() > 2) return;
        uint16_t code = bytes->size() == 1
                            ? uint8_t((*bytes)[0])
                            : uint16_t(uint8_t((*bytes)[0]) * 256 + uint8_t((*bytes)[1]));
        encode[u] = code;
    };
    for (uint16_t u : single)
        if (u != 0xFFFF) addEncoding(u);
    for (uint16_t u : dbl)
        if (u != 0xFFFF) addEncoding(u);

    FILE* d = std::fopen(argv[1], "w");
    FILE* e = std::fopen(argv[2], "w");
    if (!d || !e) {
        std::perror("fopen");
        return 1;
    }
    std::fprintf(d, "// Generated from glibc iconv CP932 at build time. Do not edit.\n");
    std::fprintf(d, "inline constexpr uint16_t kCp932SingleToUnicode[256] = {");
    for (int i = 0; i < 256; ++i) std::fprintf(d, "%s0x%04X,", i % 16 ? "" : "\n", single[i]);
    std::fprintf(d, "\n};\n// Indexed by (lead - 0x80) * 256 + trail for leads 0x80..0xFF.\n");
    std::fprintf(d, "inline constexpr uint16_t kCp932DoubleToUnicode[128 * 256] = {");
    for (int i = 0x8000; i < 0x10000; ++i) std::fprintf(d, "%s0x%04X,", i % 16 ? "" : "\n", dbl[i]);
    std::fprintf(d, "\n};\n");

    std::fprintf(e, "// Generated from glibc iconv CP932 at build time. Do not edit.\n");
    std::fprintf(
        e, "// Sorted by Unicode scalar; the code is the byte value or lead * 256 + trail.\n");
    std::fprintf(e, "inline constexpr Cp932Mapping kUnicodeToCp932[%zu] = {", encode.size());
    int n = 0;
    for (auto [u, code] : encode)
        std::fprintf(e, "%s{0x%04X,0x%04X},", n++ % 8 ? "" : "\n", u, code);
    std::fprintf(e, "\n};\n");
    std::fclose(d);
    std::fclose(e);
    iconv_close(toUcs);
    iconv_close(fromUcs);
    return 0;
}

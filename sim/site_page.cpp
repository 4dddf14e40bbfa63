/*
 * Helpers every page family shares for answering requests and formatting values. Pages are written
 * in UTF-8 and leave as EUC-JP through toEucJp, which keeps one iconv descriptor per thread and
 * turns unconvertible characters into "?". sendPage, sendUtf8 and sendRedirect fill in an httplib
 * response's status, body and content type. The remaining functions format text for pages and
 * headers: HTML escaping, comma-grouped numbers and yen amounts, local site dates and HTTP Date
 * values.
 */
#include "sim/site_page.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace sorvikan::sim {

std::string toEucJp(std::string_view utf8) {
    // iconv descriptors keep conversion state, so each thread has its own.
    struct Converter {
        // If iconv_open fails, cd holds (iconv_t)-1, and toEucJp then returns its input unchanged.
        iconv_t cd = iconv_open("EUC-JP-MS", "UTF-8");
        ~Converter() {
            if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
        }
    };
    thread_local Converter converter;
    iconv_t cd = converter.cd;
    std::string out;
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(utf8);
    // Clears any shift state a previous call on this thread may have left in the descriptor.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.resize(utf8.size() + 16);
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    std::size_t done = 0;
    while (inLeft > 0) {
        // Keeps at least 16 free bytes so that iconv can always write the next character.
        if (out.size() - done < 16) out.resize(out.size() * 2);
        char* outPtr = out.data() + done;
        std::size_t outLeft = out.size() - done;
        std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        // outPtr started at out.data() + done, so the space iconv consumed gives the new end:
        // out.size() - outLeft.
        done = out.size() - outLeft;
        // Any return other than -1 means the whole input was converted.
        if (rc != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) {
            out.resize(out.size() * 2);
        } else {
            // An unconvertible or broken character: skip one UTF-8 sequence and mark it.
            std::size_t skip = 1;
            while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
            in += skip;
            // Skips the lead byte and its continuation bytes (10xxxxxx), then writes one "?" in
            // their place.
            inLeft -= skip;
            if (out.size() == done) out.resize(out.size() * 2);
            out[done++] = '?';
            // Resets the conversion state, since the failed sequence may have left it
            // mid-character.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Drops the unused spare capacity so that only converted bytes remain.
    out.resize(done);
    return out;
}

void sendPage(httplib::Response& response, std::string_view utf8Html, int status) {
    response.status = status;
    // The body is converted before it is set, so it matches the EUC-JP charset the header
    // declares.
    response.set_content(toEucJp(utf8Html), "text/html; charset=EUC-JP");
}

void sendUtf8(httplib::Response& response, std::string_view text, std::string_view contentType,
              int status) {
    response.status = status;
    response.set_content(std::string(text), std::string(contentType));
}

void sendRedirect(httplib::Response& response, const std::string& location) {
    response.status = 302;
    response.set_header("Location", location);
    response.set_content("<HTML><BODY>Moved</BODY></HTML>", "text/html");
}

std::string notFoundPage() {
    return "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD><BODY>"
           "<H1>Not Found</H1><P>お探しのページは見つかりませんでした。</P></BODY></HTML>";
}

std::string htmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&#39;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string withCommas(long long value) {
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also handles LLONG_MIN, whose magnitude does not fit in a
    // long long.
    unsigned long long magnitude = negative ? 0ULL - static_cast<unsigned long long>(value)
                                            : static_cast<unsigned long long>(value);
    std::string digits = std::to_string(magnitude);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: for
        // "1234567" (size 7) that is i=1 and i=4, giving "1,234,567".
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string yenText(long long value) {
    return withCommas(value) + "円";
}

std::string siteDateText(WallMicros time) {
    std::time_t seconds = static_cast<std::time_t>(time / kMicrosPerSecond);
    std::tm local{};
    // Uses the process's local time zone; hours and minutes are not zero-padded, so 21:05 reads
    // "21時 5分".
    localtime_r(&seconds, &local);
    return std::to_string(local.tm_mon + 1) + "月 " + std::to_string(local.tm_mday) + "日 " +
           std::to_string(local.tm_hour) + "時 " + std::to_string(local.tm_min) + "分";
}

std::string httpDate(WallMicros time) {
    std::time_t seconds = static_cast<std::time_t>(time / kMicrosPerSecond);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    // Names of their own: the C library's follow the locale.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    // The modulo keeps both table indexes in range; the longest expected output (29 characters)
    // fits in the 40-byte buffer.
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday % 7],
                  utc.tm_mday, kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour,
                  utc.tm_min, utc.tm_sec);
    return text;
}

}  // namespace sorvikan::sim

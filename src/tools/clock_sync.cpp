/*
 * Reads a UTC time of day from a time page, turns it into a local clock moment and, on request,
 * sets the clock to it. readClock fetches the text through a TimePageSource, parses it with
 * readTimePage, takes the zone bias at the clock's current moment and lets syncedTime choose the
 * nearest matching day. synchroniseClock runs readClock and then calls setTime. HttpTimePage
 * builds its session and client once in the constructor and reuses them for every fetch, keeping
 * the Date header of the latest answer.
 */
#include "tools/clock_sync.h"

#include <time.h>

#include "core/text_table.h"
#include "net/answer_dates.h"
#include "net/http_client.h"
#include "net/internet_session.h"

namespace sorvikan::tools {

namespace {

using namespace std::chrono;

// fetch keeps at most this many bytes of the body.
constexpr std::size_t kReadLimit = 1023;

// Two characters as the C library reads a number: leading blanks, then digits; at least one.
std::optional<int> field(std::string_view two) {
    // For example, " 7" skips the blank and gives 7, "  " gives nullopt, and "7 " gives nullopt
    // because a blank after a digit is not a digit.
    std::size_t i = 0;
    while (i < two.size() && two[i] == ' ') ++i;
    if (i == two.size()) return std::nullopt;
    int value = 0;
    for (; i < two.size(); ++i) {
        if (two[i] < '0' || two[i] > '9') return std::nullopt;
        value = value * 10 + (two[i] - '0');
    }
    return value;
}

}  // namespace

std::optional<UtcTimeOfDay> readTimePage(std::string_view page) {
    // Only the first " UTC" counts; a time printed before a later mark is never looked at.
    const std::size_t at = page.find(" UTC");
    // Fewer than eight characters before the mark hold no "HH:MM:SS".
    if (at == std::string_view::npos || at < 8) return std::nullopt;
    // For "12:34:56 UTC", at points at the space, so the pairs start at at-8, at-5 and at-2; only
    // these three pairs are read.
    auto hour = field(page.substr(at - 8, 2));
    auto minute = field(page.substr(at - 5, 2));
    auto second = field(page.substr(at - 2, 2));
    // field returns only digits, so no value is negative and only the upper bounds need checking.
    if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59)
        return std::nullopt;
    return UtcTimeOfDay{*hour, *minute, *second};
}

int SystemZoneBias::biasMinutes(core::Clock::TimePoint at) const {
    const std::time_t t = system_clock::to_time_t(at);
    std::tm local{};
    // If the conversion fails, the bias is 0 and local time is taken to be UTC.
    if (!::localtime_r(&t, &local)) return 0;
    // tm_gmtoff is seconds east of UTC. For UTC+9, 32400 gives a bias of -540, and local = UTC -
    // (-540 min) is UTC + 9 h.
    return static_cast<int>(-local.tm_gmtoff / 60);
}

core::Clock::TimePoint syncedTime(const UtcTimeOfDay& utc, core::Clock::TimePoint now,
                                  int biasMinutes) {
    constexpr long long kDay = 24LL * 60 * 60;
    // Local minute of the day. UTC 15:30 with bias -540 gives 930 + 540 = 1470, and % 1440 gives
    // 30, which is 00:30 local.
    int minutes = utc.hour * 60 + utc.minute - biasMinutes;
    minutes %= 1440;
    // C++ % keeps the sign. UTC 00:10 with bias 60 gives -50, which becomes 1390 (23:10).
    if (minutes < 0) minutes += 1440;
    const long long nowSeconds = floor<seconds>(now.time_since_epoch()).count();
    const long long localNow = nowSeconds - biasMinutes * 60LL;
    // A floored modulo, so a moment before the epoch still finds the start of its own day.
    long long dayStart = localNow - ((localNow % kDay) + kDay) % kDay;
    long long local = dayStart + minutes * 60LL + utc.second;
    // The page knows no date; of the same time of day on the days around, the nearest is meant.
    if (local - localNow > kDay / 2) local -= kDay;
    // If local now is 23:59:50 and the page gives 00:00:05, today's candidate lies 86385 s back,
    // more than half a day. A day is added and the clock moves 15 s forward.
    if (localNow - local > kDay / 2) local += kDay;
    // Adding the bias back turns the local seconds into the UTC-based time point.
    return core::Clock::TimePoint(
        duration_cast<core::Clock::TimePoint::duration>(seconds(local + biasMinutes * 60LL)));
}

HttpTimePage::HttpTimePage(const core::SiteConfig& site, milliseconds timeout)
    : m_url(site.timePageUrl) {
    net::SessionOptions options;
    options.userAgent = "BSAtomicEdu";
    options.route = net::siteRoute(site);
    options.waitTimeout = timeout;
    options.exchangeTimeout = timeout;
    // The client is built on this session and refers to it. Because m_session is declared before
    // m_client, the client is destroyed first.
    m_session = std::make_unique<net::InternetSession>(options, std::filesystem::path(), nullptr);
    m_client = std::make_unique<net::HttpClient>(*m_session, std::string());
}

// Defined here, where the net types are complete, since the unique_ptr members need them to be
// destroyed.
HttpTimePage::~HttpTimePage() = default;

std::string HttpTimePage::answerDate() const {
    return m_answerDate;
}

void HttpTimePage::cancel() {
    m_client->cancel();
}

std::optional<std::string> HttpTimePage::fetch(std::string& error) {
    net::HttpClient& client = *m_client;
    // Cleared first, so a failed fetch leaves answerDate empty.
    m_answerDate.clear();
    if (!client.getUrl(m_url)) {
        // A failure while receiving means the server answered nothing. Any other failure means it
        // could not be reached.
        error = core::text(client.lastError().kind == net::HttpErrorKind::Receive
                               ? core::TextId::ClockServerSilent
                               : core::TextId::ClockServerUnreachable);
        return std::nullopt;
    }
    // An error page is no answer from the time service, whatever it happens to print.
    if (client.status() < 200 || client.status() > 299) {
        error = core::text(core::TextId::ClockServerSilent);
        return std::nullopt;
    }
    // Read from the headers as they came, before the body is cut.
    m_answerDate = net::headerValue(client.rawHeaders(), "Date");
    std::string text = client.body().substr(0, kReadLimit);
    // The answer was read into a zero-filled buffer: it ends at its first zero byte.
    if (auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    return text;
}

ClockReading readClock(TimePageSource& page, const core::Clock& clock, const ZoneBias& zone) {
    ClockReading reading;
    std::string error;
    std::optional<std::string> text = page.fetch(error);
    if (!text) {
        reading.message = std::move(error);
        return reading;
    }
    std::optional<UtcTimeOfDay> utc = readTimePage(*text);
    if (!utc) {
        reading.message = core::text(core::TextId::ClockServerChanged);
        return reading;
    }
    reading.utc = *utc;
    // Taken after the fetch returns, so the time the fetch took is not part of the offset. The
    // bias is also taken at this moment.
    reading.clockBefore = clock.now();
    reading.target = syncedTime(*utc, reading.clockBefore, zone.biasMinutes(reading.clockBefore));
    reading.ok = true;
    return reading;
}

ClockReading synchroniseClock(TimePageSource& page, core::Clock& clock, const ZoneBias& zone) {
    ClockReading reading = readClock(page, clock, zone);
    if (!reading.ok) return reading;
    std::string reason;
    // The clock's own reason is not used. The user gets the fixed message, and ok stays true.
    reading.clockSet = clock.setTime(reading.target, reason);
    if (!reading.clockSet) reading.message = core::text(core::TextId::ClockNotPermitted);
    return reading;
}

}  // namespace sorvikan::tools

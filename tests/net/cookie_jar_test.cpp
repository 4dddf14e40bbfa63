/*
 * Tests the cookie code in two parts: `parseCookieExpiry` on a table of date texts, then
 * `CookieJar`, which stores the Set-Cookie lines of a response and builds a Cookie header for a
 * given user and address. The fixture gives the jar a clock lambda that reads `m_now`, so a test
 * moves time by assigning `m_now` instead of sleeping. Table-driven cases build a fresh jar per
 * case, so no cookie carries from one case to the next. Later tests cover deletion by a past
 * expiry, expiry to the exact second, keeping users apart, and several threads sharing one jar.
 */
#include "net/cookie_jar.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace sorvikan::net {
namespace {

// Starting value of the fixture clock; later steps add whole seconds to it, so an expiry of
// 01:00:00 on the same day lies 3600 seconds after it.
constexpr std::time_t kJune2024 = 1717200000;  // 2024-06-01 00:00:00 UTC

// The first four rows show what is tolerated: a dash or a space between the date parts, a full
// weekday name, a one-digit day, and text after GMT. Everything after the 31-Feb row is refused: a
// year before 1900, a two-digit year, a lowercase month, a zone other than GMT or no zone, a day
// of 0 or 32, hour 24, minute or second 60, a letter inside a number, a negative day, a missing
// weekday, and empty input.
TEST(CookieExpiry, ReadsTheUsualDateForms) {
    // A `moment` of nullopt means the text must be rejected, not read as some time.
    struct Case {
        std::string_view text;
        std::optional<std::time_t> moment;
    };
    const Case cases[] = {
        {"Wed, 09-Jun-2021 10:18:14 GMT", 1623233894},
        {"Wed, 09 Jun 2021 10:18:14 GMT", 1623233894},
        {"Wednesday, 9-Jun-2021 10:18:14 GMT", 1623233894},
        {"Wed, 09-Jun-2021 10:18:14 GMT trailing", 1623233894},
        {"Thu, 01-Jan-1970 00:00:00 GMT", 0},
        {"Mon, 01-Jan-1900 00:00:00 GMT", -2208988800},
        {"Wed, 31-Feb-2021 00:00:00 GMT", 1614729600},  // runs on into March
        {"Sun, 31-Dec-1899 23:59:59 GMT", std::nullopt},
        {"Wed, 09-Jun-21 10:18:14 GMT", std::nullopt},
        {"Wed, 09-jun-2021 10:18:14 GMT", std::nullopt},
        {"Wed, 09-Jun-2021 10:18:14 UTC", std::nullopt},
        {"Wed, 09-Jun-2021 10:18:14", std::nullopt},
        {"Wed, 00-Jun-2021 10:18:14 GMT", std::nullopt},
        {"Wed, 32-Jun-2021 10:18:14 GMT", std::nullopt},
        {"Wed, 09-Jun-2021 24:00:00 GMT", std::nullopt},
        {"Wed, 09-Jun-2021 10:60:00 GMT", std::nullopt},
        {"Wed, 09-Jun-2021 10:18:60 GMT", std::nullopt},
        {"Wed, 09-Jun-2021 1O:18:14 GMT", std::nullopt},
        {"Wed, -9-Jun-2021 10:18:14 GMT", std::nullopt},
        {"09-Jun-2021 10:18:14 GMT", std::nullopt},
        {"", std::nullopt},
        {",", std::nullopt},
    };
    // Streaming the text names the failing row, because the loop otherwise gives the same location
    // for every case.
    for (const Case& c : cases) EXPECT_EQ(parseCookieExpiry(c.text), c.moment) << c.text;
}

// Every test using this fixture shares one jar and one adjustable clock.
class CookieJarTest : public ::testing::Test {
protected:
    // `storeResponse` takes the user first; the helper puts the user last so it can default to
    // "u".
    void store(std::string_view from, std::string_view headers, std::string_view user = "u") {
        m_jar.storeResponse(user, from, headers);
    }
    // Returns the jar's full header line, or an empty string when no cookie matches.
    std::string header(std::string_view address, std::string_view user = "u") const {
        return m_jar.cookieHeader(user, address);
    }

    std::time_t m_now = kJune2024;
    // The lambda captures `this`, not the current value, so every later call to the jar sees the
    // latest assignment to `m_now`; `m_now` is declared first, so it is already set when the jar
    // is built.
    CookieJar m_jar{[this] { return m_now; }};
};

TEST_F(CookieJarTest, StoresAndMatchesBySiteDomainHostAndPath) {
    std::string deepPath = "/";
    // Builds a path of 1 + 200 × 2 = 401 characters for the refused-key case below.
    for (int i = 0; i < 200; ++i) deepPath += "a/";
    const std::string deep = "Set-Cookie: D=1; domain=.sorvikan.test; path=" + deepPath;
    struct Case {
        std::string_view name;
        std::string_view from;
        std::string_view headers;
        // Each pair is an address to ask about and the exact header expected; an empty string
        // means no cookie is sent.
        std::vector<std::pair<std::string, std::string_view>> expected;  // address, header
    };
    // Matching rules shown here: a domain matches only on a label boundary, so xsorvikan.test is
    // outside .sorvikan.test; hosts compare without regard to case; a path matches by plain
    // prefix, so /jp also covers /jpx; a deeper path wins a shared name. Lines may end in CRLF or
    // a bare LF. A later line replaces an earlier one, and header and attribute names ignore case.
    // A line with no domain, or with a domain that does not cover the sending host, is dropped. A
    // numeric host only matches itself exactly.
    const Case cases[] = {
        {"a domain cookie reaches every host and path below it",
         "http://login.sorvikan.test/config/login",
         "HTTP/1.1 200 OK\r\nSet-Cookie: Y=v1; path=/; domain=.sorvikan.test\r\n\r\n",
         {{"http://page12.auctions.sorvikan.test/jp/auction/x1?a=b", "Cookie: Y=v1"},
          {"sorvikan.test/", "Cookie: Y=v1"},
          {"www.sorvikan.test", "Cookie: Y=v1"},
          {"http://PAGE.Auctions.SORVIKAN.test/", "Cookie: Y=v1"},
          {"other.test/", ""},
          {"sorvikan.test.other.test/", ""},
          {"xsorvikan.test/", ""}}},
        {"a domain written without its leading dot is the same domain",
         "login.sorvikan.test/",
         "Set-Cookie: Y=v1; domain=sorvikan.test; path=/",
         {{"page.auctions.sorvikan.test/jp/", "Cookie: Y=v1"}}},
        {"a host cookie stays with its host",
         "login.sorvikan.test/",
         "Set-Cookie: A=1; domain=login.sorvikan.test",
         {{"login.sorvikan.test/x", "Cookie: A=1"},
          {"x.login.sorvikan.test/", "Cookie: A=1"},
          {"logins.sorvikan.test/", ""},
          {"loginx.sorvikan.test/", ""},
          {"page.auctions.sorvikan.test/", ""}}},
        {"a path reaches what starts with it",
         "login.sorvikan.test/",
         "Set-Cookie: P=1; domain=.sorvikan.test; path=/jp/\r\nSet-Cookie: Q=2; "
         "domain=.sorvikan.test; path=/jp",
         {{"page.auctions.sorvikan.test/jp/auction/x1", "Cookie: P=1; Q=2"},
          {"page.auctions.sorvikan.test/jpx", "Cookie: Q=2"},
          {"page.auctions.sorvikan.test/", ""},
          {"page.auctions.sorvikan.test/j", ""}}},
        {"the deeper path wins a shared name",
         "login.sorvikan.test/",
         "Set-Cookie: A=top; domain=.sorvikan.test; path=/\r\nSet-Cookie: A=deep; "
         "domain=.sorvikan.test; path=/jp/",
         {{"page.auctions.sorvikan.test/jp/x", "Cookie: A=deep"},
          {"page.auctions.sorvikan.test/x", "Cookie: A=top"}}},
        {"names come sorted, the port is not part of the host",
         "http://login.sorvikan.test:8080/x",
         "Set-Cookie: b=2; domain=.sorvikan.test\nSet-Cookie: a=1; domain=.sorvikan.test\r\n",
         {{"http://u:p@page.auctions.sorvikan.test:8080/", "Cookie: a=1; b=2"}}},
        {"a later line overwrites",
         "login.sorvikan.test/",
         "Set-Cookie: A=1; domain=.sorvikan.test\r\nset-cookie: A=2; Domain=.SORVIKAN.test",
         {{"page.auctions.sorvikan.test/", "Cookie: A=2"}}},
        {"flag attributes do not replace the cookie",
         "login.sorvikan.test/",
         "Set-Cookie: A=1; domain=.sorvikan.test; path=/; Max-Age=3600; Secure; HttpOnly; "
         "SameSite=Lax",
         {{"page.auctions.sorvikan.test/", "Cookie: A=1"}}},
        {"without a domain the line is ignored",
         "login.sorvikan.test/",
         "Set-Cookie: A=1; path=/\r\nSet-Cookie: B=1; domain=",
         {{"login.sorvikan.test/", ""}}},
        {"a host may not set another site's cookie",
         "http://pictures.other.test/p.jpg",
         "Set-Cookie: Y=evil; domain=.sorvikan.test; path=/",
         {{"page.auctions.sorvikan.test/", ""}}},
        {"nor one for a whole top-level domain",
         "login.sorvikan.test/",
         "Set-Cookie: Y=evil; domain=.test; path=/",
         {{"other.test/", ""}, {"login.sorvikan.test/", ""}}},
        {"nor one for a host below it",
         "sorvikan.test/",
         "Set-Cookie: Y=1; domain=login.sorvikan.test",
         {{"login.sorvikan.test/", ""}}},
        {"an address host only for itself",
         "http://127.0.0.1:8080/",
         "Set-Cookie: A=1; domain=0.0.1\r\nSet-Cookie: B=2; domain=127.0.0.1",
         {{"127.0.0.1/", "Cookie: B=2"}, {"1.0.0.1/", ""}}},
        {"control bytes make no cookie",
         "login.sorvikan.test/",
         "Set-Cookie: A=1\x01x; domain=.sorvikan.test\r\nSet-Cookie: B\x7f=1; "
         "domain=.sorvikan.test",
         {{"login.sorvikan.test/", ""}}},
        {"an empty value is no cookie",
         "login.sorvikan.test/",
         "Set-Cookie: A=; domain=.sorvikan.test\r\nSet-Cookie: B; "
         "domain=.sorvikan.test\r\nSet-Cookie: =1; "
         "domain=.sorvikan.test",
         {{"login.sorvikan.test/", ""}}},
        {"a key deeper than any site's is refused",
         "login.sorvikan.test/",
         deep,
         {{"login.sorvikan.test" + deepPath, ""}}},
        {"other header lines are not cookies",
         "login.sorvikan.test/",
         "Set-Cookie2: A=1; domain=.sorvikan.test\r\nX-Set-Cookie: B=1; "
         "domain=.sorvikan.test\r\nSet-Cookie",
         {{"login.sorvikan.test/", ""}}},
    };
    // Each case gets a new jar on the fixture clock, so what one case stores cannot satisfy
    // another case's expectation.
    for (const Case& c : cases) {
        CookieJar jar([this] { return m_now; });
        jar.storeResponse("u", c.from, c.headers);
        for (const auto& [address, expected] : c.expected)
            EXPECT_EQ(jar.cookieHeader("u", address), expected) << c.name << ": " << address;
    }
}

// All three deletion forms name domain .sorvikan.test and path /, so each must remove only A at /.
// A at /jp/ and B must stay. The last form has an empty value, which otherwise makes no cookie,
// and a domain without its dot, which counts as the same domain.
TEST_F(CookieJarTest, PastExpiryDeletesTheCookieAtThatDomainAndPath) {
    const std::string_view address = "page.auctions.sorvikan.test/jp/x";
    const std::string_view deletions[] = {
        "Set-Cookie: A=gone; domain=.sorvikan.test; path=/; expires=Thu, 01-Jan-1970 00:00:00 GMT",
        "Set-Cookie: A=; domain=.sorvikan.test; path=/; expires=Thu, 01-Jan-1970 00:00:00 GMT",
        "Set-Cookie: A=; domain=sorvikan.test; path=/; Max-Age=0",
    };
    for (std::string_view deletion : deletions) {
        // A fresh jar for each deletion form, so one form's removal cannot hide another form's
        // failure.
        CookieJar jar([this] { return m_now; });
        jar.storeResponse("u", "login.sorvikan.test/",
                          "Set-Cookie: A=1; domain=.sorvikan.test; path=/\r\n"
                          "Set-Cookie: A=2; domain=.sorvikan.test; path=/jp/\r\n"
                          "Set-Cookie: B=3; domain=.sorvikan.test; path=/");
        jar.storeResponse("u", "login.sorvikan.test/", deletion);
        // At /jp/x the remaining A comes from /jp/; if A at / had survived, the deeper one would
        // still win and hide it. That is why the next step reads from / instead.
        EXPECT_EQ(jar.cookieHeader("u", address), "Cookie: A=2; B=3") << deletion;
        jar.storeResponse("u", "login.sorvikan.test/",
                          "Set-Cookie: A=3; domain=.sorvikan.test; path=/");
        // From / the /jp/ cookie does not match, so A=3 shows that a deleted name can be stored
        // again.
        EXPECT_EQ(jar.cookieHeader("u", "sorvikan.test/"), "Cookie: A=3; B=3") << deletion;
    }
}

// Aged (Max-Age=60) is still sent at +60 and gone at +61, so a cookie lives through its last
// second. Soon expires at +3600 and is gone at +3601. An expires value that cannot be read
// ("someday") is kept like a session cookie with no expiry.
TEST_F(CookieJarTest, ExpiryIsKeptToTheSecond) {
    store("login.sorvikan.test/",
          "Set-Cookie: Soon=1; domain=.sorvikan.test; expires=Sat, 01-Jun-2024 01:00:00 GMT\r\n"
          "Set-Cookie: Aged=1; domain=.sorvikan.test; Max-Age=60\r\n"
          "Set-Cookie: Never=1; domain=.sorvikan.test; expires=someday\r\n"
          "Set-Cookie: Session=1; domain=.sorvikan.test");
    EXPECT_EQ(header("sorvikan.test/"), "Cookie: Aged=1; Never=1; Session=1; Soon=1");
    m_now = kJune2024 + 60;
    EXPECT_EQ(header("sorvikan.test/"), "Cookie: Aged=1; Never=1; Session=1; Soon=1");
    m_now = kJune2024 + 61;
    EXPECT_EQ(header("sorvikan.test/"), "Cookie: Never=1; Session=1; Soon=1");
    m_now = kJune2024 + 3601;
    EXPECT_EQ(header("sorvikan.test/"), "Cookie: Never=1; Session=1");
    // The long long literal keeps the product from overflowing int: 100 × 365 × 86400 =
    // 3,153,600,000, which is above 2,147,483,647.
    m_now = kJune2024 + 100LL * 365 * 86400;
    EXPECT_EQ(header("sorvikan.test/"), "Cookie: Never=1; Session=1");

    // An expired cookie on a deeper path leaves the live one above it in place.
    m_now = kJune2024;
    store("login.sorvikan.test/",
          "Set-Cookie: A=top; domain=.sorvikan.test; path=/\r\n"
          "Set-Cookie: A=deep; domain=.sorvikan.test; path=/jp/; expires=Sat, 01-Jun-2024 00:00:10 "
          "GMT");
    m_now = kJune2024 + 11;
    // A=deep expired at +10, so at +11 the header falls back to A=top instead of leaving A out.
    EXPECT_EQ(header("sorvikan.test/jp/x"), "Cookie: A=top; Aged=1; Never=1; Session=1; Soon=1");
}

// The user keys include an empty string and "test", chosen so that a naive joining of user and
// domain could produce keys that collide.
TEST_F(CookieJarTest, UsersNeverShareCookies) {
    for (std::string_view user : {"alice", "bob", "", "test"})
        store("login.sorvikan.test/",
              "Set-Cookie: Y=" + std::string(user) + "!; domain=.sorvikan.test; path=/", user);
    EXPECT_EQ(header("page.auctions.sorvikan.test/", "alice"), "Cookie: Y=alice!");
    EXPECT_EQ(header("page.auctions.sorvikan.test/", "bob"), "Cookie: Y=bob!");
    EXPECT_EQ(header("page.auctions.sorvikan.test/", ""), "Cookie: Y=!");
    EXPECT_EQ(header("page.auctions.sorvikan.test/", "carol"), "");
    // A user key that reads like a domain label still names only that user.
    EXPECT_EQ(header("sorvikan.test.test/", ""), "");
    EXPECT_EQ(header("sorvikan.test/", "test."), "");

    // `forget` drops only alice's cookies; bob and the empty user keep theirs.
    m_jar.forget("alice");
    EXPECT_EQ(header("page.auctions.sorvikan.test/", "alice"), "");
    EXPECT_EQ(header("page.auctions.sorvikan.test/", "bob"), "Cookie: Y=bob!");
    // Forgetting a user who never stored anything changes nothing for the others.
    m_jar.forget("nobody");
    EXPECT_EQ(header("page.auctions.sorvikan.test/", ""), "Cookie: Y=!");
}

// Six threads each use their own user for 300 rounds. In each round a thread stores Y with a value
// unique to that round, plus T on one of seven paths, and then reads the header back. Any read
// that lacks the value the thread just stored counts as mixed.
TEST(CookieJarThreads, ConcurrentUsersStayApart) {
    // Built without a clock, so the jar falls back to its default clock.
    CookieJar jar;
    constexpr int kThreads = 6;
    constexpr int kRounds = 300;
    // Atomic because every thread may increment it.
    std::atomic<int> mixed = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // `t` is captured by value because the loop variable changes while the threads are still
        // running.
        threads.emplace_back([&jar, &mixed, t] {
            const std::string user = "user" + std::to_string(t);
            for (int round = 0; round < kRounds; ++round) {
                const std::string value = user + "_" + std::to_string(round);
                jar.storeResponse(user, "login.sorvikan.test/",
                                  "Set-Cookie: Y=" + value +
                                      "; domain=.sorvikan.test; path=/\r\n"
                                      "Set-Cookie: T=x; domain=.sorvikan.test; path=/jp/" +
                                      std::to_string(round % 7) + "/");
                const std::string header =
                    jar.cookieHeader(user, "page.auctions.sorvikan.test/jp/3/x");
                // Only this thread writes this user's cookies, so the value stored just before the
                // read must be in the header.
                if (header.find("Y=" + value) == std::string::npos) ++mixed;
                // Forgets at rounds 49, 99 and so on up to 299, six times per thread, so the store
                // right after each forget starts from an empty set for that user.
                if (round % 50 == 49) jar.forget(user);
            }
        });
    }
    // All threads are joined before `mixed` is read.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mixed, 0);
}

}  // namespace
}  // namespace sorvikan::net

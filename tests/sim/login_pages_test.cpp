/*
 * Tests the simulated login, session and logout pages both through ProgramSide, as the program
 * sees them, and through raw httplib clients acting as a browser. Most tests fetch the login form
 * for its action, .u and .challenge values, post an answer built with challengeHashOf and
 * loginBody, and judge the reply by marker text in the page. Tests move the shared site clock to
 * age out challenges, image-code locks and sessions. One test clears loginLocks between cases so
 * that failures do not build up. The last two tests check afterLoginAddress and cookieDate on
 * their own, with only a default SiteConfig.
 */
#include "sim/login_pages.h"

#include <gtest/gtest.h>

#include "account_test_support.h"
#include "net/cookie_jar.h"

namespace sorvikan::sim::testing::account {
namespace {

class LoginPagesTest : public AccountSiteTest {
protected:
    // The form the program reads: action, .u and .challenge.
    struct Form {
        // The login form's action address, .u form id and .challenge, as fetchForm reads them from
        // the page.
        std::string action, u, challenge;
    };
    // On a failed fetch the expectation fails and an empty Form comes back, so later posts go out
    // with empty values and are refused.
    Form fetchForm(ProgramSide& program) {
        auto page = program.get(core::loginUrl(program.config()));
        EXPECT_TRUE(page);
        Form form;
        if (!page) return form;
        form.action = ProgramSide::valueAfter(*page, "action=\"", "\"");
        form.u = ProgramSide::fieldValue(*page, "name=\".u\"");
        form.challenge = ProgramSide::fieldValue(*page, "name=\".challenge\"");
        return form;
    }
    // Signed in means the status page came back carrying the my-auction marker; a failed fetch or
    // any other page counts as signed out.
    bool signedIn(ProgramSide& program) {
        auto page = program.get(core::myStatusUrl(program.config()));
        return page && contains(*page, "マイ・オークション"_sj);
    }
};

TEST_F(LoginPagesTest, ProgramLoginSignsInForTheWholeSiteDomain) {
    ProgramSide program(site, "taro");
    auto page = program.login("taro", "tar0-pass");
    ASSERT_TRUE(page);
    EXPECT_TRUE(contains(*page, "マイ・オークション"_sj)) << core::cp932::toUtf8(*page);
    EXPECT_FALSE(contains(*page, "下の画像に表示されている数字"_sj));
    // The whole login exchange must end on the status page address.
    EXPECT_EQ(program.lastAddress(), core::myStatusUrl(program.config()));
    // The one cookie reaches every host of the domain, the item pages included.
    for (const std::string host :
         {"http://my.auctions.sorvikan.test/jp/show/watchlist",
          "http://page3.auctions.sorvikan.test/jp/auction/x1001", "http://www.sorvikan.test/"})
        EXPECT_TRUE(program.jar().cookieHeader("taro", host).starts_with("Cookie: SVS=")) << host;

    // A password with "&", a space and "%" goes as its hash and needs no encoding.
    ProgramSide other(site, "hanako");
    page = other.login("hanako", "h&na ko%");
    ASSERT_TRUE(page);
    EXPECT_TRUE(contains(*page, "マイ・オークション"_sj));
}

TEST_F(LoginPagesTest, SharedCookieEngineKeepsTheSessionToo) {
    // The same login flow runs with the third constructor argument false, and the session must
    // survive the follow-up status fetch.
    ProgramSide program(site, "taro", false);
    auto page = program.login("taro", "tar0-pass");
    ASSERT_TRUE(page);
    EXPECT_TRUE(contains(*page, "マイ・オークション"_sj));
    EXPECT_TRUE(signedIn(program));
    // Logging out ends the session that cookie stood for.
    ASSERT_TRUE(program.get(core::logoutUrl(program.config())));
    EXPECT_FALSE(signedIn(program));
}

TEST_F(LoginPagesTest, SessionCookieCarriesDomainAndExpiry) {
    ProgramSide program(site, "taro");
    Form form = fetchForm(program);
    // A raw client posts the answer so the Set-Cookie header of the 302 reply can be read
    // directly.
    httplib::Client client("127.0.0.1", site.port());
    auto result = client.Post(
        "/config/login?", httplib::Headers{{"Host", site.server().site().loginHost}},
        program.loginBody("taro", ProgramSide::challengeHashOf("tar0-pass", form.challenge), form.u,
                          form.challenge),
        "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 302);
    const std::string cookie = result->get_header_value("Set-Cookie");
    EXPECT_NE(cookie.find("; domain=.sorvikan.test"), std::string::npos) << cookie;
    auto expiresAt = cookie.find("expires=");
    ASSERT_NE(expiresAt, std::string::npos);
    // The expiry is read as the 29 characters after "expires=", the length of a date such as "Thu,
    // 01-Jan-1970 00:00:00 GMT".
    auto expiry = net::parseCookieExpiry(cookie.substr(expiresAt + 8, 29));
    ASSERT_TRUE(expiry);
    // Both sides are compared in whole seconds, with 5 seconds allowed for the time the test
    // itself takes.
    EXPECT_NEAR(double(*expiry), double((now() + kSessionLifetime) / kMicrosPerSecond), 5.0);
}

TEST_F(LoginPagesTest, WrongAnswersGetTheWrongPasswordPage) {
    struct Case {
        const char* what;
        std::string userId;
        std::string password;
    };
    const Case cases[] = {
        {"wrong password", "taro", "tar0-pas"},
        {"unknown account", "jiro", "tar0-pass"},
        // A password of tags only makes the program send an empty hash.
        {"empty hash", "taro", ""},
        {"case of the id matters", "Taro", "tar0-pass"},
    };
    for (const Case& c : cases) {
        ProgramSide program(site, c.userId);
        Form form = fetchForm(program);
        // An empty password sends an empty hash rather than the hash of an empty string.
        const std::string hash =
            c.password.empty() ? "" : ProgramSide::challengeHashOf(c.password, form.challenge);
        auto page =
            program.post(form.action, program.loginBody(c.userId, hash, form.u, form.challenge));
        ASSERT_TRUE(page) << c.what;
        EXPECT_TRUE(contains(*page, "パスワードが正しくありません"_sj)) << c.what;
        EXPECT_FALSE(contains(*page, "マイ・オークション"_sj)) << c.what;
        // The page offers a fresh form to try again.
        EXPECT_FALSE(ProgramSide::fieldValue(*page, "name=\".challenge\"").empty()) << c.what;
        // Clearing the locks keeps the failures of earlier cases from adding up toward the
        // image-code page.
        withData([](SiteData& data) { data.loginLocks.clear(); });
    }
}

TEST_F(LoginPagesTest, EachChallengeAnswersOnce) {
    ProgramSide program(site, "taro");
    Form form = fetchForm(program);
    // Each form fetch must issue a new challenge and a new form id.
    Form second = fetchForm(program);
    EXPECT_NE(form.challenge, second.challenge);
    EXPECT_NE(form.u, second.u);
    const std::string body = program.loginBody(
        "taro", ProgramSide::challengeHashOf("tar0-pass", form.challenge), form.u, form.challenge);
    auto page = program.post(form.action, body);
    ASSERT_TRUE(page);
    EXPECT_TRUE(contains(*page, "マイ・オークション"_sj));

    // A fresh ProgramSide posts with no cookies; being refused means getting none of the success,
    // wrong-password or image-code pages.
    auto refused = [&](const std::string& answer) {
        ProgramSide fresh(site, "taro");
        auto again = fresh.post(form.action, answer);
        return again && !contains(*again, "マイ・オークション"_sj) &&
               !contains(*again, "パスワードが正しくありません"_sj) &&
               !contains(*again, "下の画像に表示されている数字"_sj);
    };
    EXPECT_TRUE(refused(body)) << "a replayed answer";
    // A form id read from a made-up field, together with a challenge the site never issued.
    EXPECT_TRUE(refused(program.loginBody(
        "taro", ProgramSide::challengeHashOf("tar0-pass", "made-up"),
        ProgramSide::fieldValue("name=\".u\" value=\"x\"", "name=\".u\""), "made-up")))
        << "a challenge the site never gave";
    EXPECT_TRUE(refused(
        program.loginBody("taro", ProgramSide::challengeHashOf("tar0-pass", second.challenge),
                          form.u, second.challenge)))
        << "a form id from another form";

    Form old = fetchForm(program);
    // Shifting the clock by exactly the challenge lifetime must be enough for the site to treat
    // the challenge as expired.
    state().clock().shift(std::chrono::microseconds(kLoginChallengeLifetime));
    EXPECT_TRUE(refused(program.loginBody(
        "taro", ProgramSide::challengeHashOf("tar0-pass", old.challenge), old.u, old.challenge)))
        << "an expired challenge";
}

TEST_F(LoginPagesTest, RepeatedFailuresBringTheImageCodePage) {
    ProgramSide program(site, "taro");
    // Each of these wrong guesses gets the plain wrong-password page; only the attempt after them
    // is locked.
    for (int i = 0; i < kFailuresBeforeImageCode; ++i) {
        auto page = program.login("taro", "guess" + std::to_string(i));
        ASSERT_TRUE(page);
        EXPECT_TRUE(contains(*page, "パスワードが正しくありません"_sj));
    }
    // Now even the right password is not enough for the program.
    auto page = program.login("taro", "tar0-pass");
    ASSERT_TRUE(page);
    EXPECT_TRUE(contains(*page, "下の画像に表示されている数字"_sj));
    EXPECT_FALSE(contains(*page, "マイ・オークション"_sj));
    // Other accounts are not affected.
    ProgramSide other(site, "hanako");
    EXPECT_TRUE(contains(other.login("hanako", "h&na ko%").value_or(""), "マイ・オークション"_sj));

    // A browser that types the code with the right password gets in.
    const std::string code =
        withData([](SiteData& data) { return data.loginLocks["taro"].imageCode; });
    ASSERT_EQ(code.size(), 4u);
    Form form = fetchForm(program);
    httplib::Client browser("127.0.0.1", site.port());
    // The form is sent with the plain password and the image code, and must get a 200 reply that
    // sets a cookie.
    auto result =
        browser.Post("/config/login", httplib::Headers{{"Host", site.server().site().loginHost}},
                     httplib::Params{{"login", "taro"},
                                     {"passwd", "tar0-pass"},
                                     {".u", form.u},
                                     {".challenge", form.challenge},
                                     {".imgcode", code}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_FALSE(result->get_header_value("Set-Cookie").empty());

    // Without the code, the lock passes after its time.
    for (int i = 0; i < kFailuresBeforeImageCode; ++i) program.login("taro", "guess");
    EXPECT_TRUE(contains(program.login("taro", "tar0-pass").value_or(""),
                         "下の画像に表示されている数字"_sj));
    state().clock().shift(std::chrono::microseconds(kImageCodeLockTime));
    EXPECT_TRUE(contains(program.login("taro", "tar0-pass").value_or(""), "マイ・オークション"_sj));
}

TEST_F(LoginPagesTest, BrowserLoginForwardsToThePortal) {
    ProgramSide program(site, "taro");
    Form form = fetchForm(program);
    // What a browser sends without the site's script: the password itself and no ".md5".
    const std::string body = "login=taro&passwd=" + site::UrlEncode("tar0-pass") + "&.u=" + form.u +
                             "&.challenge=" + form.challenge + "&.save=1";
    httplib::Client browser("127.0.0.1", site.port());
    auto result =
        browser.Post("/config/login?", httplib::Headers{{"Host", site.server().site().loginHost}},
                     body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(result);
    // The EUC-JP body is converted to code page 932 so the _sj markers can match it.
    const std::string page = net::EucToSjis(result->body);
    EXPECT_TRUE(contains(page, "自動的にページが切り替わらない場合には"_sj));
    EXPECT_TRUE(contains(page, "<A HREF=\"http://www.sorvikan.test/\">"));
    EXPECT_TRUE(contains(page, "Yahoo Japan Corporation. All Rights Reserved"));
    const std::string cookie = result->get_header_value("Set-Cookie");
    // The token is the cookie value between the four characters of "SVS=" and the first ';'.
    const std::string token = cookie.substr(4, cookie.find(';') - 4);

    auto portal = browser.Get(
        "/", httplib::Headers{{"Host", "www.sorvikan.test"}, {"Cookie", "SVS=" + token}});
    ASSERT_TRUE(portal);
    // The portal body is EUC-JP, so it is converted to UTF-8 before matching the greeting.
    EXPECT_TRUE(contains(eucToUtf8(portal->body), "ようこそ、taro さん"));
    EXPECT_TRUE(contains(portal->body, "Yahoo Japan Corporation. All Rights Reserved"));

    // The same answer with a wrong password gets the wrong-password page, not the forwarding one.
    Form again = fetchForm(program);
    auto wrong =
        browser.Post("/config/login", httplib::Headers{{"Host", site.server().site().loginHost}},
                     httplib::Params{{"login", "taro"},
                                     {"passwd", "nope"},
                                     {".u", again.u},
                                     {".challenge", again.challenge}});
    ASSERT_TRUE(wrong);
    EXPECT_TRUE(contains(eucToUtf8(wrong->body), "パスワードが正しくありません"));
    // A wrong password must set no cookie at all.
    EXPECT_TRUE(wrong->get_header_value("Set-Cookie").empty());
}

TEST_F(LoginPagesTest, LogoutEndsTheSession) {
    ProgramSide program(site, "taro");
    ASSERT_TRUE(contains(program.login("taro", "tar0-pass").value_or(""), "マイ・オークション"_sj));
    ASSERT_TRUE(signedIn(program));
    // The header is kept from before the logout so the dead session can be replayed afterwards.
    const std::string before =
        program.jar().cookieHeader("taro", core::myStatusUrl(program.config()));

    auto page = program.get(core::logoutUrl(program.config()));
    ASSERT_TRUE(page);
    EXPECT_TRUE(contains(*page, "Yahoo Japan Corporation. All Rights Reserved"));
    EXPECT_EQ(program.jar().cookieHeader("taro", core::myStatusUrl(program.config())), "");
    EXPECT_FALSE(signedIn(program));
    // The old cookie is dead on the site too, not only forgotten by the program.
    httplib::Client client("127.0.0.1", site.port());
    auto status = client.Get(
        "/jp/show/mystatus",
        httplib::Headers{{"Host", program.config().myStatusHost}, {"Cookie", before.substr(8)}});
    ASSERT_TRUE(status);
    // A 302 here means the site no longer takes the old cookie as a session.
    EXPECT_EQ(status->status, 302);
}

TEST_F(LoginPagesTest, SessionsRunOutAfterADay) {
    ProgramSide program(site, "taro");
    ASSERT_TRUE(contains(program.login("taro", "tar0-pass").value_or(""), "マイ・オークション"_sj));
    // One minute short of the session lifetime the session still works; two more minutes take it
    // past the lifetime and it is gone.
    state().clock().shift(std::chrono::microseconds(kSessionLifetime - kMicrosPerSecond * 60));
    EXPECT_TRUE(signedIn(program));
    state().clock().shift(std::chrono::minutes(2));
    EXPECT_FALSE(signedIn(program));
}

TEST(AfterLoginAddress, StaysOnTheSite) {
    core::SiteConfig site;
    struct Case {
        const char* done;
        const char* expected;
    };
    // Exact site hosts are kept; lookalike hosts, a query naming the domain, a user part, a
    // non-http scheme, CR LF text and an empty value all fall back to the status page.
    const Case cases[] = {
        {"http://my.auctions.sorvikan.test/jp/show/mystatus",
         "http://my.auctions.sorvikan.test/jp/show/mystatus"},
        {"http://www.sorvikan.test/", "http://www.sorvikan.test/"},
        {"http://sorvikan.test/", "http://sorvikan.test/"},
        {"http://evil.test/?sorvikan.test", "http://my.auctions.sorvikan.test/jp/show/mystatus"},
        {"http://sorvikan.test.evil.test/", "http://my.auctions.sorvikan.test/jp/show/mystatus"},
        {"http://notsorvikan.test/", "http://my.auctions.sorvikan.test/jp/show/mystatus"},
        {"http://x@www.sorvikan.test/", "http://my.auctions.sorvikan.test/jp/show/mystatus"},
        {"javascript:alert(1)", "http://my.auctions.sorvikan.test/jp/show/mystatus"},
        {"http://www.sorvikan.test/\r\nSet-Cookie: a=b",
         "http://my.auctions.sorvikan.test/jp/show/mystatus"},
        {"", "http://my.auctions.sorvikan.test/jp/show/mystatus"},
    };
    for (const Case& c : cases) EXPECT_EQ(afterLoginAddress(site, c.done), c.expected) << c.done;
}

TEST(CookieDate, ReadsBackAsTheSameMoment) {
    // Each moment, formatted and parsed back, must give the same whole seconds, including the
    // epoch itself.
    for (WallMicros seconds : {WallMicros(0), WallMicros(951782400), WallMicros(1798675199)}) {
        const std::string text = cookieDate(seconds * kMicrosPerSecond);
        auto parsed = net::parseCookieExpiry(text);
        ASSERT_TRUE(parsed) << text;
        EXPECT_EQ(*parsed, seconds) << text;
    }
    EXPECT_EQ(cookieDate(0), "Thu, 01-Jan-1970 00:00:00 GMT");
}

}  // namespace
}  // namespace sorvikan::sim::testing::account

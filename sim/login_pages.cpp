/*
 * Serves the login form, judges its answers and shows the portal page, keeping sessions,
 * challenges and per-account lockouts in the shared SiteData. Each copy of the form issues a
 * one-use challenge under the data's lock. judgeLogin uses that challenge up, checks the password
 * as plain text or as challengeHash, counts failures toward an image-code lock and, on success,
 * stores a new random session token. answerLogin turns the outcome into either a fresh form with a
 * notice or a session cookie plus a redirect or forwarding page. liveSession and signedInUser let
 * other pages map the cookie back to an account.
 */
#include "sim/login_pages.h"

#include <algorithm>
#include <ctime>

#include "core/md5.h"
#include "core/site_addresses.h"
#include "sim/account_page.h"
#include "sim/page_families.h"
#include "sim/secure_token.h"
#include "sim/site_page.h"

namespace sorvikan::sim {

namespace {

// Sessions beyond this many make the site drop the ones that ran out ...
constexpr std::size_t kSessionsBeforeSweep = 10000;
// ... and past this many live ones, the oldest make room: signing in over and over must not
// grow the site without end.
constexpr std::size_t kMaxSessions = 100000;
// Length passed to secureToken for each new session; the same string is the map key and the cookie
// value.
constexpr std::size_t kSessionTokenLength = 32;
// Number of digits secureDigits draws for the code an account must repeat while it is locked.
constexpr std::size_t kImageCodeDigits = 4;

// Compares without stopping at the first difference, so the time taken tells nothing about
// how much of a password or hash was right.
bool sameSecret(std::string_view a, std::string_view b) {
    // A length mismatch starts diff at 1, so a prefix such as "abc" against "abcd" still compares
    // unequal even though the loop only walks the shorter length.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Only ASCII A to Z are folded, so any other byte, such as part of multibyte text, must match
// exactly.
bool endsWithNoCase(std::string_view text, std::string_view tail) {
    if (tail.size() > text.size()) return false;
    text = text.substr(text.size() - tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(tail[i])) return false;
    }
    return true;
}

// The leading dot on the domain sends the cookie to every host under siteDomain, so the portal and
// other hosts see the session the login host set.
std::string sessionCookie(const core::SiteConfig& site, std::string_view value,
                          WallMicros expires) {
    // No flag attributes (such as HttpOnly): the program's cookie reader would take a trailing
    // flag for the cookie's name.
    return std::string(kSessionCookie) + "=" + std::string(value) +
           "; expires=" + cookieDate(expires) + "; path=/; domain=." + site.siteDomain;
}

// Chooses the message loginFormBody puts above the form; ImageCode also shows the code and adds an
// input row for it.
enum class FormNotice { None, WrongPassword, ImageCode, Stale, SignedOut };

// The login form with a fresh challenge; the caller holds the data's lock.
std::string loginFormBody(const core::SiteConfig& site, SiteData& data, WallMicros now,
                          FormNotice notice, std::string_view userId, std::string_view imageCode) {
    // Every rendered form gets its own challenge because judgeLogin erases a challenge after one
    // answer; judgeLogin also accepts only challenges whose auctionId is empty.
    const std::string challenge = data.issueChallenge(std::string(), now);
    std::string body = "<H1>ログイン</H1>\n";
    switch (notice) {
        case FormNotice::None:
            break;
        case FormNotice::WrongPassword:
            body +=
                "<P><FONT COLOR=\"red\">IDまたはパスワードが正しくありません。"
                "もう一度入力してください。</FONT></P>\n";
            break;
        case FormNotice::ImageCode:
            body +=
                "<P><FONT COLOR=\"red\">ログインの確認のため、"
                "下の画像に表示されている数字を入力してください。</FONT></P>\n"
                "<DIV CLASS=\"imgcode\" STYLE=\"font:bold 24px monospace;letter-spacing:6px;"
                "background:#eee;width:120px;text-align:center\">";
            // The code is escaped like user text, so the page stays well formed whatever string is
            // passed.
            body += htmlEscape(imageCode);
            body += "</DIV>\n";
            break;
        case FormNotice::Stale:
            body +=
                "<P><FONT COLOR=\"red\">ページの有効期限が切れました。"
                "お手数ですが、もう一度ログインしてください。</FONT></P>\n";
            break;
        case FormNotice::SignedOut:
            body += "<P>ログアウトしました。</P>\n";
            break;
    }
    // The hidden .u and .challenge go back together and judgeLogin checks one against the other.
    // .done is the address passed on to afterLoginAddress, and the typed user id is kept so a
    // retry need not retype it.
    body += "<form method=\"post\" action=\"http://" + site.loginHost +
            "/config/login?\" name=\"login_form\" autocomplete=\"off\">\n"
            "<input type=\"hidden\" name=\".tries\" value=\"1\">\n"
            "<input type=\"hidden\" name=\".src\" value=\"auc\">\n"
            "<input type=\"hidden\" name=\".done\" value=\"" +
            htmlEscape(core::myStatusUrl(site)) +
            "\">\n"
            "<input type=\"hidden\" name=\".u\" value=\"" +
            formIdFor(challenge) +
            "\">\n"
            "<input type=\"hidden\" name=\".challenge\" value=\"" +
            challenge +
            "\">\n"
            "<TABLE>\n<TR><TD>ID：</TD><TD><input type=\"text\" name=\"login\" value=\"" +
            htmlEscape(userId) +
            "\" size=\"20\"></TD></TR>\n"
            "<TR><TD>パスワード：</TD><TD><input type=\"password\" name=\"passwd\" size=\"20\">"
            "</TD></TR>\n";
    // The code input appears only with the ImageCode notice; other forms post no .imgcode, and
    // judgeLogin only reads it while a lock is set.
    if (notice == FormNotice::ImageCode)
        body +=
            "<TR><TD>確認コード：</TD><TD><input type=\"text\" name=\".imgcode\" size=\"8\">"
            "</TD></TR>\n";
    body += "</TABLE>\n<input type=\"submit\" name=\".save\" value=\"ログイン\">\n</form>\n";
    return body;
}

// Renders inside state.access because issuing the challenge changes SiteData; the clock is read
// before taking the lock.
void sendLoginForm(const PageRequest& request, httplib::Response& response, FormNotice notice,
                   std::string_view userId = {}, std::string_view imageCode = {}) {
    const WallMicros now = request.state.clock().now();
    std::string body = request.state.access([&](SiteData& data) {
        return loginFormBody(request.site, data, now, notice, userId, imageCode);
    });
    sendPage(response, accountPage("ログイン", body));
}

void showLoginForm(const PageRequest& request, httplib::Response& response) {
    // logout=1 on the same GET address signs out; erasing the session makes the token dead even if
    // the browser keeps its cookie.
    if (request.param("logout") == "1") {
        const std::string token = request.cookie(kSessionCookie);
        if (!token.empty())
            request.state.access([&](SiteData& data) { data.sessions.erase(token); });
        // An expired copy is how a cookie is taken back; the value must not be empty or the
        // program's cookie reader would ignore the line.
        response.set_header("Set-Cookie", sessionCookie(request.site, "deleted", 0));
        sendLoginForm(request, response, FormNotice::SignedOut);
        return;
    }
    sendLoginForm(request, response, FormNotice::None);
}

// A browser that signed in without the site's script lands here and moves on to the portal.
std::string forwardingPage(const core::SiteConfig& site) {
    // Refreshes to the portal root after one second; the link is for browsers that do not follow
    // the meta tag.
    const std::string portal = "http://" + site.portalHost + "/";
    std::string body =
        "<H1>ログイン</H1>\n<P>ログインしました。</P>\n"
        "<P>自動的にページが切り替わらない場合には、<A HREF=\"" +
        portal + "\">こちら</A>をクリックしてください。</P>\n";
    return accountPage("ログイン", body,
                       "<META HTTP-EQUIV=\"Refresh\" CONTENT=\"1; URL=" + portal + "\">\n");
}

// The judgement and any retry form are produced in one locked access, so using up the old
// challenge and issuing the new one happen together.
void answerLogin(const PageRequest& request, httplib::Response& response) {
    LoginAttempt attempt;
    attempt.userId = request.param("login");
    attempt.passwd = request.param("passwd");
    // Only the presence of .md5 counts, not its value; it decides between the hashed and plain
    // comparison, and later between a redirect and the forwarding page.
    attempt.hashed = request.http.has_param(".md5");
    attempt.formId = request.param(".u");
    attempt.challenge = request.param(".challenge");
    attempt.imageCode = request.param(".imgcode");
    const WallMicros now = request.state.clock().now();

    std::string body;
    LoginResult result = request.state.access([&](SiteData& data) {
        LoginResult judged = judgeLogin(data, attempt, now);
        switch (judged.outcome) {
            case LoginOutcome::SignedIn:
                break;
            case LoginOutcome::WrongPassword:
                body = loginFormBody(request.site, data, now, FormNotice::WrongPassword,
                                     attempt.userId, {});
                break;
            case LoginOutcome::ImageCodeRequired:
                body = loginFormBody(request.site, data, now, FormNotice::ImageCode, attempt.userId,
                                     judged.imageCode);
                break;
            case LoginOutcome::StaleForm:
                body =
                    loginFormBody(request.site, data, now, FormNotice::Stale, attempt.userId, {});
                break;
        }
        return judged;
    });
    // Every outcome but SignedIn already has its body, rendered under the lock above.
    if (result.outcome != LoginOutcome::SignedIn) {
        sendPage(response, accountPage("ログイン", body));
        return;
    }
    // Marks the state as changed after a sign-in added a session and cleared the account's lock.
    request.state.markChanged();
    // The cookie expires after kSessionLifetime, the same span liveSession uses to reject old
    // sessions.
    response.set_header("Set-Cookie",
                        sessionCookie(request.site, result.sessionToken, now + kSessionLifetime));
    // A hashed answer is redirected to .done, filtered by afterLoginAddress; a plain answer gets
    // the forwarding page to the portal.
    if (attempt.hashed)
        sendRedirect(response, afterLoginAddress(request.site, request.param(".done")));
    else
        sendPage(response, forwardingPage(request.site));
}

// Shows a greeting and logout link when the cookie maps to a live session, otherwise a login link,
// then the auction and status links.
void showPortal(const PageRequest& request, httplib::Response& response) {
    std::string body = "<H1>ソルビカン! JAPAN</H1>\n";
    if (auto user = signedInUser(request)) {
        body += "<P>ようこそ、" + htmlEscape(*user) + " さん</P>\n<P><A HREF=\"" +
                htmlEscape(core::logoutUrl(request.site)) + "\">ログアウト</A></P>\n";
    } else {
        body +=
            "<P><A HREF=\"" + htmlEscape(core::loginUrl(request.site)) + "\">ログイン</A></P>\n";
    }
    body += "<P><A HREF=\"http://" + request.site.siteTopHost +
            "/\">オークション</A> | <A HREF=\"" + htmlEscape(core::myStatusUrl(request.site)) +
            "\">マイ・オークション</A></P>\n";
    sendPage(response, accountPage("ソルビカン! JAPAN", body));
}

}  // namespace

// The returned pointer points into data.sessions, so it is only good while the caller keeps the
// lock and that entry stays. A session created at t is rejected from t + kSessionLifetime exactly,
// and a session whose account has gone is rejected too.
const LoginSession* liveSession(const SiteData& data, const std::string& token, WallMicros now) {
    if (token.empty()) return nullptr;
    auto it = data.sessions.find(token);
    if (it == data.sessions.end()) return nullptr;
    const LoginSession& session = it->second;
    if (now - session.createdAt >= kSessionLifetime) return nullptr;
    if (!data.findUser(session.userId)) return nullptr;
    return &session;
}

// The user id is copied out inside access, so nothing points into SiteData once the lock is
// released.
std::optional<std::string> signedInUser(const PageRequest& request) {
    const std::string token = request.cookie(kSessionCookie);
    if (token.empty()) return std::nullopt;
    const WallMicros now = request.state.clock().now();
    return request.state.access([&](const SiteData& data) -> std::optional<std::string> {
        if (const LoginSession* session = liveSession(data, token, now)) return session->userId;
        return std::nullopt;
    });
}

// Derived from the challenge alone, so judgeLogin recomputes it from the returned challenge
// instead of storing it.
std::string formIdFor(std::string_view challenge) {
    return core::md5Hex("form:" + std::string(challenge)).substr(0, 13);
}

// The inner hash is of the stored password; the outer one ties it to this challenge, so the same
// answer does not match another form's challenge.
std::string challengeHash(std::string_view password, std::string_view challenge) {
    return core::md5Hex(core::md5Hex(password) + std::string(challenge));
}

// Microseconds are truncated to whole seconds; the logout cookie passes 0, the epoch, so browsers
// drop it at once. The % 7 and % 12 keep the table indexes in range.
std::string cookieDate(WallMicros time) {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t seconds = static_cast<std::time_t>(time / kMicrosPerSecond);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d-%s-%04d %02d:%02d:%02d GMT", kDays[utc.tm_wday % 7],
                  utc.tm_mday, kMonths[utc.tm_mon % 12], utc.tm_year + 1900, utc.tm_hour,
                  utc.tm_min, utc.tm_sec);
    return text;
}

// With siteDomain "site.test", host "Site.Test" is the same length and matches ignoring case, and
// "bid.site.test" must end with ".site.test". "othersite.test" fails because the dot is required.
// A user part, a non-http scheme or an address splitAddress rejects falls back to myStatusUrl.
std::string afterLoginAddress(const core::SiteConfig& site, std::string_view done) {
    if (auto parts = core::splitAddress(done)) {
        const bool onSite = parts->host.size() == site.siteDomain.size()
                                ? endsWithNoCase(parts->host, site.siteDomain)
                                : endsWithNoCase(parts->host, "." + site.siteDomain);
        if (parts->scheme == "http" && parts->user.empty() && onSite) return std::string(done);
    }
    return core::myStatusUrl(site);
}

LoginResult judgeLogin(SiteData& data, const LoginAttempt& attempt, WallMicros now) {
    LoginResult result;
    // An unknown challenge returns the default result, StaleForm.
    auto issued = data.challenges.find(attempt.challenge);
    if (issued == data.challenges.end()) return result;
    // Fresh means issued without an auction id, younger than kLoginChallengeLifetime, and answered
    // with the matching form id.
    const bool fresh = issued->second.auctionId.empty() &&
                       now - issued->second.issuedAt < kLoginChallengeLifetime &&
                       attempt.formId == formIdFor(attempt.challenge);
    // One answer per challenge, whatever it was: a replayed answer must not sign in again.
    data.challenges.erase(issued);
    if (!fresh) return result;

    // From here every rejection reports WrongPassword, an unknown user id included, so the reply
    // looks the same whether or not the account exists.
    result.outcome = LoginOutcome::WrongPassword;
    const User* user = data.findUser(attempt.userId);
    if (!user) return result;
    const bool passwordRight =
        attempt.hashed
            ? sameSecret(attempt.passwd, challengeHash(user->password, attempt.challenge))
            : sameSecret(attempt.passwd, user->password);

    // operator[] creates an empty lock on an account's first wrong answer; a success erases it
    // again below.
    LoginLock& lock = data.loginLocks[user->id];
    // A lock whose time has passed is reset completely, failures included, so counting starts over
    // at zero.
    if (!lock.imageCode.empty() && now >= lock.lockedUntil) lock = LoginLock{};
    // While locked, only the right password together with the shown code gets through. A right
    // password alone still gets ImageCodeRequired, and the same code is shown until the lock runs
    // out.
    if (!lock.imageCode.empty() &&
        !(passwordRight && sameSecret(attempt.imageCode, lock.imageCode))) {
        result.outcome = LoginOutcome::ImageCodeRequired;
        result.imageCode = lock.imageCode;
        return result;
    }
    if (!passwordRight) {
        // With kFailuresBeforeImageCode at 3, the third wrong password in a row still returns
        // WrongPassword but sets a code and lockedUntil = now + kImageCodeLockTime. The next
        // attempt is then stopped at the check above, so failures do not grow during the lock.
        if (++lock.failures >= kFailuresBeforeImageCode) {
            lock.imageCode = secureDigits(kImageCodeDigits);
            lock.lockedUntil = now + kImageCodeLockTime;
        }
        return result;
    }
    // Success clears the failure count and any lock for the account.
    data.loginLocks.erase(user->id);

    // Sweeping starts only once the map holds kSessionsBeforeSweep entries, so small maps are
    // never scanned; expired sessions go first.
    if (data.sessions.size() >= kSessionsBeforeSweep) {
        std::erase_if(data.sessions, [&](const auto& entry) {
            return now - entry.second.createdAt >= kSessionLifetime;
        });
        // If live sessions still fill kMaxSessions, the oldest by createdAt is removed one at a
        // time, each with a full scan, until the new session fits.
        while (data.sessions.size() >= kMaxSessions) {
            auto oldest = std::min_element(data.sessions.begin(), data.sessions.end(),
                                           [](const auto& a, const auto& b) {
                                               return a.second.createdAt < b.second.createdAt;
                                           });
            data.sessions.erase(oldest);
        }
    }
    result.outcome = LoginOutcome::SignedIn;
    result.sessionToken = secureToken(kSessionTokenLength);
    data.sessions[result.sessionToken] = LoginSession{result.sessionToken, user->id, now};
    return result;
}

// GET and POST share /config/login on the login host; the portal host serves only its root here.
void registerLoginPages(SiteServer& server) {
    server.addPage(HostRole::Login, Method::Get, "/config/login", showLoginForm);
    server.addPage(HostRole::Login, Method::Post, "/config/login", answerLogin);
    server.addPage(HostRole::Portal, Method::Get, "/", showPortal);
}

}  // namespace sorvikan::sim

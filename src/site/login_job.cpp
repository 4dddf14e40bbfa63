/*
 * Signs one user in through the site's challenge form. First the previous sign-in is cleared: on a
 * renewal nothing is done, with multi-logon this user's cookies are dropped, and otherwise the
 * logout page is fetched. Then the login page is fetched and its form read. A POST carries the
 * hash of the stored digest and that form's challenge. The final page decides success, and on
 * failure it also sets the Failure kind that callers use to decide whether to retry.
 */
#include "site/login_job.h"

#include <utility>

#include "core/text_table.h"
#include "net/activity_log.h"
#include "net/cookie_jar.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "site/form_target.h"
#include "site/login_hash.h"
#include "site/login_page_reader.h"
#include "site/page_text.h"

namespace sorvikan::site {
namespace {

constexpr core::TextId kCannotSignIn = core::TextId::LoginServerBusy;
constexpr core::TextId kWrongPassword = core::TextId::WrongIdOrPassword;
constexpr core::TextId kBadResponse = core::TextId::BadResponse;

constexpr std::string_view kLoginPath = "/config/login";
constexpr std::string_view kLogoutPath = "/config/login?.lg=jp&.intl=jp&logout=1";

}  // namespace

// The password is reduced to its digest here, so the job never holds the plain password while it
// waits to run.
LoginJob::LoginJob(const net::ConnectionInfo& connection, core::SiteConfig site,
                   std::string_view password, PreviousSignIn previous, bool renewal)
    : WorkerJob(net::JobKind::Login, connection, connection.UserId),
      m_site(std::move(site)),
      m_previous(previous),
      m_passwordDigest(loginPasswordDigest(password)),
      m_renewal(renewal) {}

bool LoginJob::Run() {
    net::ActivityTrace trace(activityLog(), key(), std::string(net::activityName(kind())));
    net::HttpClient* http = requireClient();
    if (!http) return false;
    // A cancelled request carries no text: the owner reads the cancel from the job.
    auto stopped = [&](std::string& error) {
        return endAfterFetchFailure(trace, std::move(error));
    };
    auto refuse = [&](core::TextId textId) {
        setError(std::string(core::text(textId)));
        return false;
    };

    std::string page, error;
    if (m_renewal) {
        // The new session cookie replaces the old one when the site sets it.
    } else if (m_previous.multiLogon) {
        if (m_previous.cookieJar) m_previous.cookieJar->forget(userKey());
    } else {
        // The logout page's content is not read. Only the cookies it changes matter, and page is
        // overwritten by the next fetch.
        if (!net::fetchTextByGet(*http, m_site.loginHost, kLogoutPath, 80, page, error))
            return stopped(error);
        addPage();
    }

    if (!net::fetchTextByGet(*http, m_site.loginHost, kLoginPath, 80, page, error))
        return stopped(error);
    addPage();
    const LoginForm form = readLoginForm(page);
    // A page without a complete form or with an unusable action target is treated as a broken
    // answer, not as refused credentials.
    if (!form.complete()) return refuse(kBadResponse);
    const auto target = siteFormTarget(m_site, form.action);
    if (!target) return refuse(kBadResponse);

    // The challenge goes in twice: once inside the hash and once as its own field, so the site can
    // check the hash against it.
    const std::string body =
        loginRequestBody(m_site, userKey(), loginHash(m_passwordDigest.view(), form.challenge),
                         form.formId, form.challenge);
    if (!net::fetchTextByPost(*http, target->host, target->object, target->port, body, m_pageText,
                              error))
        return stopped(error);
    addPage();

    switch (readLoginAnswer(m_pageText)) {
        case LoginAnswer::SignedIn:
            m_failure = Failure::None;
            trace.setSucceeded();
            return true;
        case LoginAnswer::WrongPassword:
            m_failure = Failure::Credentials;
            return refuse(kWrongPassword);
        // An image-code demand blocks retrying like a wrong password, yet the user sees the
        // busy-server text, since the switch falls through to the refusal after it.
        case LoginAnswer::ImageCodeRequired:
            m_failure = Failure::Credentials;
            break;
        // An unrecognised answer leaves m_failure at its initial Communication value.
        case LoginAnswer::Unrecognised:
            break;
    }
    return refuse(kCannotSignIn);
}

std::string loginRequestBody(const core::SiteConfig& site, std::string_view userId,
                             std::string_view hash, std::string_view formId,
                             std::string_view challenge) {
    // Only the user ID and the return address are URL-encoded. The hex hash needs no encoding.
    std::string body = "login=" + UrlEncode(userId);
    body.append("&passwd=").append(hash);
    body.append("&.u=").append(formId);
    body.append("&.challenge=").append(challenge);
    body.append("&.done=").append(UrlEncode("http://" + site.myStatusHost + "/jp/show/mystatus"));
    body.append(
        "&.tries=1&.src=&.md5=1&.hash=1&.js=1&.last=&promo=&.intl=jp&.bypass=&.partner=&."
        "persistent=&.save=1"
        "&.v=0&.yplus=&.emailCode=&pkg=&stepid=&.ev=&hasMsgr=0&.chkP=Y&.pd=&.protoctl=");
    return body;
}

}  // namespace sorvikan::site

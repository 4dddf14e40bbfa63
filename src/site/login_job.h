#pragma once

// The login job: signs the account in with the site's challenge form. The signed-in state lives
// only in the cookies the site sets; the job reports success, or failure with the user's text.

#include <string>
#include <string_view>

#include "core/site_config.h"
#include "net/worker_job.h"
#include "site/secret_string.h"

namespace sorvikan::net {
class CookieJar;
}

namespace sorvikan::site {

// How the previous sign-in is cleared before a new one.
struct PreviousSignIn {
    // On: the program keeps the cookies per user and drops this user's from cookieJar (when
    // there is one). Off: the site's logout page is requested instead.
    bool multiLogon = true;
    net::CookieJar* cookieJar = nullptr;
};

class LoginJob final : public net::WorkerJob {
public:
    // The job keeps a digest of the password, not the password. A renewal keeps the current
    // sign-in until the site replaces it, so bids under way meanwhile keep their session.
    LoginJob(const net::ConnectionInfo& connection, core::SiteConfig site,
             std::string_view password, PreviousSignIn previous, bool renewal = false);

    const std::string& userId() const { return userKey(); }
    bool isRenewal() const { return m_renewal; }

    // Why a failed login failed. Only a refusal of the credentials speaks against trying again
    // soon: the site locks an account after a few wrong answers.
    enum class Failure {
        None,
        Communication,  // no answer, a broken or unreadable one, a busy site
        Credentials,    // wrong ID or password, or the site asks for an image code
    };
    Failure failure() const { return m_failure; }

protected:
    bool Run() override;

private:
    const core::SiteConfig m_site;
    const PreviousSignIn m_previous;
    const SecretString m_passwordDigest;
    const bool m_renewal;
    Failure m_failure = Failure::Communication;
};

// The answer to the login form, fields in the order the site's own script sends them. The
// form's values go in as read.
std::string loginRequestBody(const core::SiteConfig& site, std::string_view userId,
                             std::string_view hash, std::string_view formId,
                             std::string_view challenge);

}  // namespace sorvikan::site

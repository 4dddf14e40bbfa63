#pragma once

// Signing in on the login host. The form hands out a fresh challenge with every copy; the
// answer brings back either the double MD5 hash of the password (the program) or the password
// itself (a browser without the site's script). A good answer gets a session cookie for the
// whole site domain; wrong passwords in a row make the site ask for an image code for a while.

#include <optional>
#include <string>
#include <string_view>

#include "core/site_config.h"
#include "sim/site_server.h"
#include "sim/site_state.h"

namespace sorvikan::sim {

inline constexpr std::string_view kSessionCookie = "SVS";
// A sign-in lasts a day on the site's clock; the program signs in again before that.
inline constexpr WallMicros kSessionLifetime = 24LL * 3600 * kMicrosPerSecond;
// A login form's challenge is good for this long, and for one answer.
inline constexpr WallMicros kLoginChallengeLifetime = 30LL * 60 * kMicrosPerSecond;
// After this many wrong passwords in a row the site wants an image code as well ...
inline constexpr int kFailuresBeforeImageCode = 3;
// ... for this long, unless the code is given with the right password.
inline constexpr WallMicros kImageCodeLockTime = 10LL * 60 * kMicrosPerSecond;

// The session of a cookie value when it is known and has not run out.
const LoginSession* liveSession(const SiteData& data, const std::string& token, WallMicros now);
// The account the request's session cookie belongs to; nullopt when not signed in.
std::optional<std::string> signedInUser(const PageRequest& request);

// The form id that goes out with a challenge; an answer must bring both back.
std::string formIdFor(std::string_view challenge);
// What the program sends for the password: MD5 hex of (MD5 hex of the password + challenge).
std::string challengeHash(std::string_view password, std::string_view challenge);
// A cookie expiry as cookies write it: "Thu, 01-Jan-1970 00:00:00 GMT".
std::string cookieDate(WallMicros time);
// Where a signed-in program goes next: done when it is an http address on the site's domain,
// else the user's status page (the site forwards nobody to other sites).
std::string afterLoginAddress(const core::SiteConfig& site, std::string_view done);

struct LoginAttempt {
    std::string userId;
    std::string passwd;     // the hash, or the password itself from a browser
    bool hashed = false;    // the answer says it sends the hash
    std::string formId;     // ".u"
    std::string challenge;  // ".challenge"
    std::string imageCode;  // only asked for while the account is locked
};

enum class LoginOutcome { SignedIn, WrongPassword, ImageCodeRequired, StaleForm };

struct LoginResult {
    LoginOutcome outcome = LoginOutcome::StaleForm;
    std::string sessionToken;  // SignedIn
    std::string imageCode;     // ImageCodeRequired: the code the page shows
};

// Judges one answer to the login form: uses up its challenge, counts wrong passwords, and
// opens a session on success.
LoginResult judgeLogin(SiteData& data, const LoginAttempt& attempt, WallMicros now);

}  // namespace sorvikan::sim

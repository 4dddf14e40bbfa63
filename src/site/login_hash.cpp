/*
 * Builds the two digests the login form expects. The password is stripped of markup spans and
 * hashed once, and that digest is hashed again with each form's challenge. Intermediate copies of
 * the secret text are wiped once their digest is made.
 */
#include "site/login_hash.h"

#include "core/cp932.h"
#include "core/md5.h"
#include "site/secret_string.h"
#include "site/sjis_search.h"

namespace sorvikan::site {

std::string passwordWithoutMarkup(std::string_view password) {
    std::string out;
    out.reserve(password.size());
    std::size_t i = 0;
    while (i < password.size()) {
        std::ptrdiff_t close = -1;
        if (password[i] == '<') {
            // FindChar gives -1 when no closing '>' follows, and the '<' is then copied like any
            // other character.
            close = FindChar(password, '>', static_cast<std::ptrdiff_t>(i) + 1);
        } else if (password[i] == '&' && i + 1 < password.size() && password[i + 1] == '{') {
            close = FindChar(password, '}', static_cast<std::ptrdiff_t>(i) + 2);
        }
        if (close >= 0) {
            i = static_cast<std::size_t>(close) + 1;
            continue;
        }
        // Each step copies one whole code page 932 character, so the scan never restarts on the
        // second byte of a double-byte character.
        const std::size_t length = core::cp932::charLength(password, i);
        out.append(password.substr(i, length));
        i += length;
    }
    return out;
}

std::string loginPasswordDigest(std::string_view password) {
    std::string remainder = passwordWithoutMarkup(password);
    // An empty remainder gives an empty digest instead of the hash of nothing, and loginHash then
    // returns empty too.
    std::string digest = remainder.empty() ? std::string() : core::md5Hex(remainder);
    wipe(remainder);
    return digest;
}

std::string loginHash(std::string_view passwordDigest, std::string_view challenge) {
    if (passwordDigest.empty()) return {};
    std::string joined;
    joined.reserve(passwordDigest.size() + challenge.size());
    joined.append(passwordDigest).append(challenge);
    std::string hash = core::md5Hex(joined);
    wipe(joined);
    return hash;
}

}  // namespace sorvikan::site

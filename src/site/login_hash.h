#pragma once

// The password as the login form's script sends it: never the password itself, but a digest
// bound to the form's one-time challenge.

#include <string>
#include <string_view>

namespace sorvikan::site {

// The password without every "<...>" span and every "&{...}" span (an opening without its
// closing character stays as it is).
std::string passwordWithoutMarkup(std::string_view password);

// MD5 hex of the password without markup; empty when nothing remains. A login job keeps only
// this, never the password.
std::string loginPasswordDigest(std::string_view password);

// MD5 hex of the digest followed by the challenge; empty for an empty digest.
std::string loginHash(std::string_view passwordDigest, std::string_view challenge);

}  // namespace sorvikan::site

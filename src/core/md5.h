#pragma once

// MD5 digests, as the site's login form expects them: 32 lower-case hexadecimal digits.

#include <string>
#include <string_view>

namespace sorvikan::core {

// The digest of the bytes; empty only when the crypto library refuses to compute it.
std::string md5Hex(std::string_view bytes);

}  // namespace sorvikan::core

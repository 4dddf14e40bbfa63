#pragma once

// Unguessable keys for what the site hands out and later takes back: session cookies, form
// challenges, bid confirmations. A guessable one would let anybody ride another account.

#include <cstddef>
#include <string>

namespace sorvikan::sim {

// length characters of [0-9A-Za-z] from the system's cryptographic random source.
std::string secureToken(std::size_t length);

// length decimal digits from the same source.
std::string secureDigits(std::size_t length);

}  // namespace sorvikan::sim

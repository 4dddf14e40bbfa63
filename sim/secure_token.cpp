#include "sim/secure_token.h"

#include <openssl/rand.h>

#include <random>
#include <string_view>
#include <vector>

namespace sorvikan::sim {

namespace {

std::string drawFrom(std::string_view alphabet, std::size_t length) {
    // Rejection sampling keeps every character equally likely.
    const unsigned limit = 256 - 256 % alphabet.size();
    std::string out;
    out.reserve(length);
    std::vector<unsigned char> pool(length * 2 + 8);
    while (out.size() < length) {
        if (RAND_bytes(pool.data(), static_cast<int>(pool.size())) != 1) {
            // The library could not seed itself; the kernel's source is still good enough.
            std::random_device device;
            for (auto& b : pool) b = static_cast<unsigned char>(device());
        }
        for (unsigned char b : pool) {
            if (b >= limit) continue;
            out += alphabet[b % alphabet.size()];
            if (out.size() == length) break;
        }
    }
    return out;
}

}  // namespace

std::string secureToken(std::size_t length) {
    return drawFrom("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", length);
}

std::string secureDigits(std::size_t length) {
    return drawFrom("0123456789", length);
}

}  // namespace sorvikan::sim

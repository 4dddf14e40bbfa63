#pragma once

// Keeps a secret (the site password) out of the clear wherever it is stored. Each platform
// provides its own: the user's data protection service where there is one, otherwise
// authenticated encryption with a key only the user can read.

#include <optional>
#include <string>
#include <string_view>

namespace sorvikan::core {

class SecretProtector {
public:
    virtual ~SecretProtector() = default;

    // The text to store for plain; an empty secret is stored as an empty text. nullopt when the
    // secret cannot be protected: the caller then stores nothing rather than the clear text.
    virtual std::optional<std::string> protect(std::string_view plain) = 0;
    // The secret behind a stored text; nullopt when this protector cannot open it (another
    // user's or machine's key, a damaged text, or a text that was never protected).
    virtual std::optional<std::string> unprotect(std::string_view stored) = 0;
    // True when stored has the form this protector writes, whether or not it opens here.
    virtual bool isProtectedForm(std::string_view stored) const = 0;
};

}  // namespace sorvikan::core

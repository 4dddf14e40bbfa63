#pragma once

// SecretProtector for platforms without a per-user data protection service: AES-256-GCM with a
// random key kept in a file that only the user can read (mode 0600), made on first use. The
// stored text is "SVK1:" followed by the lower-case hex of nonce, ciphertext and tag, so it
// stays printable inside any text field.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/secret_protector.h"

struct stat;

namespace sorvikan::core {

class KeyFileSecretProtector : public SecretProtector {
public:
    static constexpr std::string_view kKeyFileName = "secret.key";

    // folder holds the key file (the front ends pass the user's config folder); it is made,
    // private to the user, when the first secret is protected.
    explicit KeyFileSecretProtector(std::filesystem::path folder);
    ~KeyFileSecretProtector() override;
    KeyFileSecretProtector(const KeyFileSecretProtector&) = delete;
    KeyFileSecretProtector& operator=(const KeyFileSecretProtector&) = delete;

    std::optional<std::string> protect(std::string_view plain) override;
    std::optional<std::string> unprotect(std::string_view stored) override;
    bool isProtectedForm(std::string_view stored) const override;

    // Why the last protect() failed, for logs.
    const std::string& error() const { return m_error; }
    // The user's text (code page 932) when the key file is there but refused, as ssh refuses a
    // private key others could read: its mode lets the group or others at it, or it belongs to
    // another user. The text says how to fix it. Empty when the key is usable or not made yet.
    std::string keyFileRefusal();
    std::filesystem::path keyPath() const { return m_folder / kKeyFileName; }

private:
    enum class KeyState { Loaded, Missing, Unusable };
    KeyState loadKey();
    bool createKey();
    // False, with the reasons set, when the key file is not the user's alone.
    bool privateToUser(const struct stat& st, const std::filesystem::path& path);

    std::filesystem::path m_folder;
    std::array<unsigned char, 32> m_key{};
    bool m_haveKey = false;
    std::string m_error;
    std::string m_refusal;
};

}  // namespace sorvikan::core

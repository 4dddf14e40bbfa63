/*
 * Encrypts and decrypts stored secrets with AES-256-GCM under a 32-byte key kept in a file in the
 * given folder. protect() loads the key, making the file on first use, draws a fresh nonce and
 * returns the prefix plus the hex of nonce, ciphertext and tag; unprotect() reverses this but only
 * ever loads an existing key. loadKey() reads the file once and caches it in m_key. It refuses a
 * file owned by another user, reachable by group or others, or not exactly 32 bytes, and leaves
 * the reasons in m_error and m_refusal.
 */
#include "core/key_file_secret_protector.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "core/cp932.h"
#include "core/text_table.h"

namespace sorvikan::core {
namespace {

// Every protected text starts with this; isProtectedForm and unprotect reject anything else.
constexpr std::string_view kPrefix = "SVK1:";
// A 5-byte secret becomes 12 + 5 + 16 = 33 bytes, which is 66 hex digits after the prefix.
constexpr std::size_t kNonceSize = 12;
constexpr std::size_t kTagSize = 16;
// The cipher takes int lengths; no password comes near this.
constexpr std::size_t kMaxSecret = 1 << 20;
// Binds the ciphertext to its format version.
constexpr unsigned char kAad[] = {'S', 'V', 'K', '1'};

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Each byte becomes two lower-case digits, high nibble first: byte 0x3A gives "3a".
std::string toHex(std::string_view bytes) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Either case is accepted; -1 marks any other character.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An odd length or any non-hex character gives nullopt rather than a partial result.
std::optional<std::string> fromHex(std::string_view hex) {
    if (hex.size() % 2) return std::nullopt;
    std::string out(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        int hi = hexValue(hex[2 * i]), lo = hexValue(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out[i] = static_cast<char>(hi * 16 + lo);
    }
    return out;
}

// read may return fewer bytes than asked, so it loops; EINTR retries, while an error or end of
// file before n bytes gives false.
bool readExactly(int fd, unsigned char* p, std::size_t n) {
    while (n > 0) {
        ssize_t r = ::read(fd, p, n);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

// write may take fewer bytes than given, so it loops; EINTR retries, any other error or a zero
// write gives false.
bool writeExactly(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

// errno is read here, so this must be called straight after the failing call.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

KeyFileSecretProtector::KeyFileSecretProtector(std::filesystem::path folder)
    : m_folder(std::move(folder)) {}

KeyFileSecretProtector::~KeyFileSecretProtector() {
    OPENSSL_cleanse(m_key.data(), m_key.size());
}

bool KeyFileSecretProtector::privateToUser(const struct stat& st,
                                           const std::filesystem::path& path) {
    // Never the key itself: a key others could read has already done its harm, and one that
    // is not the user's could have been put there for the user to encrypt under.
    const std::string shown = cp932::fromUtf8(path.string());
    // Ownership is checked before the mode, so a file owned by another user gets the chown hint.
    // The log message and the user's text both carry the command to run.
    if (st.st_uid != ::geteuid()) {
        m_error = path.string() + " belongs to another user; make it yours: chown " +
                  std::to_string(::geteuid()) + " " + path.string();
        m_refusal = textf(TextId::KeyFileNotOwned, shown.c_str(), static_cast<int>(::geteuid()),
                          shown.c_str());
        return false;
    }
    // 077 masks every group and other permission bit: mode 0640 is refused, while 0600 and 0400
    // pass.
    if ((st.st_mode & 077) != 0) {
        m_error =
            path.string() + " is open to other users; make it private: chmod 600 " + path.string();
        m_refusal = textf(TextId::KeyFileOpenToOthers, shown.c_str(), shown.c_str());
        return false;
    }
    return true;
}

// Runs loadKey so the answer reflects the file as it is now. Once a key is loaded the refusal is
// empty.
std::string KeyFileSecretProtector::keyFileRefusal() {
    loadKey();
    return m_refusal;
}

// After the first success the cached key is used and the file is not read again. O_NOFOLLOW makes
// a symbolic link at the key path fail to open instead of being followed.
KeyFileSecretProtector::KeyState KeyFileSecretProtector::loadKey() {
    if (m_haveKey) return KeyState::Loaded;
    m_refusal.clear();
    std::filesystem::path path = keyPath();
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing file is not an error: protect makes the key, while unprotect gives up.
        if (errno == ENOENT) return KeyState::Missing;
        m_error = systemError("cannot open " + path.string());
        return KeyState::Unusable;
    }
    struct stat st {};
    // The ownership and mode check runs only for a regular file that fstat could describe.
    // Anything else falls to the size check below and is refused there.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !privateToUser(st, path)) {
        ::close(fd);
        return KeyState::Unusable;
    }
    // The file must be exactly as long as the key: a 31- or 33-byte file is refused, not truncated
    // or padded.
    bool good = S_ISREG(st.st_mode) && st.st_size == static_cast<off_t>(m_key.size()) &&
                readExactly(fd, m_key.data(), m_key.size());
    ::close(fd);
    if (!good) {
        // Never replaced: secrets stored under it would be lost for good.
        m_error =
            path.string() + " is not a key file of " + std::to_string(m_key.size()) + " bytes";
        OPENSSL_cleanse(m_key.data(), m_key.size());
        return KeyState::Unusable;
    }
    m_haveKey = true;
    return KeyState::Loaded;
}

// Makes a new random key and publishes it by linking, then rereads it through loadKey.
bool KeyFileSecretProtector::createKey() {
    std::error_code ec;
    if (!std::filesystem::exists(m_folder, ec)) {
        std::filesystem::create_directories(m_folder, ec);
        if (ec) {
            m_error = "cannot create " + m_folder.string() + ": " + ec.message();
            return false;
        }
        // Only a folder created here is set to owner-only access; a folder that already exists
        // keeps its mode.
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all, ec);
    }
    if (RAND_bytes(m_key.data(), static_cast<int>(m_key.size())) != 1) {
        m_error = "no random bytes for the key";
        return false;
    }
    // The key is written whole under a private name and then linked into place, which fails
    // when another instance got there first; then that instance's key is the one to use.
    std::string temp = (m_folder / ("." + std::string(kKeyFileName) + ".XXXXXX")).string();
    // mkostemp replaces the XXXXXX with a unique suffix and creates the file exclusively, so two
    // instances never write the same temporary file.
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        m_error = systemError("cannot create a key file in " + m_folder.string());
        OPENSSL_cleanse(m_key.data(), m_key.size());
        return false;
    }
    // The mode is set before any key byte is written, and fsync makes the bytes durable before the
    // file gets its real name.
    bool written =
        ::fchmod(fd, 0600) == 0 && writeExactly(fd, m_key.data(), m_key.size()) && ::fsync(fd) == 0;
    if (!written) m_error = systemError("cannot write the key file");
    // A failing close also counts as a failed write, since buffered data may not have reached the
    // file.
    if (::close(fd) != 0 && written) {
        written = false;
        m_error = systemError("cannot write the key file");
    }
    // errno is saved before unlink, which could overwrite it.
    int linked = written ? ::link(temp.c_str(), keyPath().c_str()) : -1;
    int linkErrno = errno;
    ::unlink(temp.c_str());
    // The key is wiped even on success, because loadKey rereads whichever key won the link, this
    // one or another instance's.
    OPENSSL_cleanse(m_key.data(), m_key.size());
    if (!written) return false;
    // EEXIST means another instance linked its key first; that is not a failure, and its key is
    // loaded below.
    if (linked != 0 && linkErrno != EEXIST) {
        errno = linkErrno;
        m_error = systemError("cannot create " + keyPath().string());
        return false;
    }
    // Syncing the folder makes the new directory entry for the key file durable too.
    int dfd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return loadKey() == KeyState::Loaded;
}

// Empty text maps to empty text without touching the key, so an empty field never causes a key
// file to be made.
std::optional<std::string> KeyFileSecretProtector::protect(std::string_view plain) {
    m_error.clear();
    if (plain.empty()) return std::string();
    // The cap keeps the length within the int that the cipher calls take.
    if (plain.size() > kMaxSecret) {
        m_error = "secret too long";
        return std::nullopt;
    }
    KeyState state = loadKey();
    if (state == KeyState::Unusable) return std::nullopt;
    if (state == KeyState::Missing && !createKey()) return std::nullopt;

    // The layout is nonce, then ciphertext, then tag; GCM ciphertext is as long as the plain text.
    std::string blob(kNonceSize + plain.size() + kTagSize, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(blob.data());
    auto* out = nonce + kNonceSize;
    if (RAND_bytes(nonce, kNonceSize) != 1) {
        m_error = "no random bytes for the nonce";
        return std::nullopt;
    }
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0, finalLen = 0;
    // The associated data is fed with a null output buffer before the secret. Decryption must feed
    // the same bytes or the tag check fails. The tag is written directly after the ciphertext.
    bool ok =
        ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, m_key.data(), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), nullptr, &len, kAad, sizeof kAad) == 1 &&
        EVP_EncryptUpdate(ctx.get(), out, &len,
                          reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx.get(), out + len, &finalLen) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, out + plain.size()) == 1;
    if (!ok) {
        m_error = "encryption failed";
        return std::nullopt;
    }
    return std::string(kPrefix) + toHex(blob);
}

// Checks only the shape, without the key: prefix, size cap, valid hex and room for nonce and tag.
// "SVK1:" followed by 56 hex digits, which is 28 bytes with no ciphertext, passes.
bool KeyFileSecretProtector::isProtectedForm(std::string_view stored) const {
    if (!stored.starts_with(kPrefix) ||
        stored.size() > kPrefix.size() + 2 * (kMaxSecret + kNonceSize + kTagSize))
        return false;
    auto blob = fromHex(stored.substr(kPrefix.size()));
    return blob && blob->size() >= kNonceSize + kTagSize;
}

// Empty text gives empty text. A wrong shape or a key that is not loaded gives nullopt.
std::optional<std::string> KeyFileSecretProtector::unprotect(std::string_view stored) {
    if (stored.empty()) return std::string();
    if (!stored.starts_with(kPrefix) ||
        stored.size() > kPrefix.size() + 2 * (kMaxSecret + kNonceSize + kTagSize))
        return std::nullopt;
    auto blob = fromHex(stored.substr(kPrefix.size()));
    if (!blob || blob->size() < kNonceSize + kTagSize) return std::nullopt;
    // Reading never makes a key: a text protected elsewhere cannot open with a new one anyway.
    if (loadKey() != KeyState::Loaded) return std::nullopt;

    auto* nonce = reinterpret_cast<unsigned char*>(blob->data());
    auto* cipher = nonce + kNonceSize;
    // With the 33-byte blob of a 5-byte secret this is 33 - 12 - 16 = 5.
    std::size_t cipherSize = blob->size() - kNonceSize - kTagSize;
    auto* tag = cipher + cipherSize;
    std::string plain(cipherSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0, finalLen = 0;
    // The expected tag must be set before the final call, which fails when the tag does not match.
    // That happens with another key, altered text or different associated data.
    bool ok = ctx &&
              EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, m_key.data(), nonce) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, kAad, sizeof kAad) == 1 &&
              EVP_DecryptUpdate(ctx.get(), out, &len, cipher, static_cast<int>(cipherSize)) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
              EVP_DecryptFinal_ex(ctx.get(), out + len, &finalLen) == 1;
    if (!ok) {
        // Bytes already decrypted before the tag check failed are wiped before the buffer is
        // dropped.
        OPENSSL_cleanse(plain.data(), plain.size());
        return std::nullopt;
    }
    return plain;
}

}  // namespace sorvikan::core

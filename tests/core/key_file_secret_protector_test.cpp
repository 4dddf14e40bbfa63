#include "core/key_file_secret_protector.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace sorvikan::core {
namespace {

namespace fs = std::filesystem;

class KeyFileSecretProtectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sorvikan-secret-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

TEST_F(KeyFileSecretProtectorTest, RoundTripThroughANewPrivateKey) {
    fs::path config = m_dir / "config" / "Sorvi-kan";
    KeyFileSecretProtector p(config);
    auto a = p.protect("pa$$wörd");
    ASSERT_TRUE(a) << p.error();
    auto b = p.protect("pa$$wörd");
    ASSERT_TRUE(b);
    EXPECT_NE(*a, *b);  // a fresh nonce each time
    EXPECT_TRUE(a->starts_with("SVK1:"));
    EXPECT_EQ(a->find("pa$$"), std::string::npos);
    EXPECT_EQ(a->find_first_not_of("0123456789abcdef", 5), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat(p.keyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
    ASSERT_EQ(::stat(config.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Another run with the same folder opens it; the key was kept.
    KeyFileSecretProtector again(config);
    EXPECT_EQ(again.unprotect(*a), "pa$$wörd");
    EXPECT_EQ(again.unprotect(*b), "pa$$wörd");

    // Only the empty password stays empty.
    EXPECT_EQ(p.protect(""), "");
    EXPECT_EQ(p.unprotect(""), "");
}

TEST_F(KeyFileSecretProtectorTest, TextsItCannotOpenAreRefused) {
    KeyFileSecretProtector p(m_dir);
    auto good = p.protect("secret");
    ASSERT_TRUE(good);
    std::string flippedCipher = *good, flippedTag = *good, flippedNonce = *good;
    flippedNonce[5] ^= 1;
    flippedCipher[5 + 24] ^= 1;
    flippedTag.back() ^= 1;
    KeyFileSecretProtector other(m_dir / "other");
    ASSERT_TRUE(other.protect("x"));

    for (std::string stored :
         {flippedNonce, flippedCipher, flippedTag, good->substr(0, good->size() - 2),
          std::string("SVK1:"), std::string("SVK1:zz"), std::string("hunter2"),
          "svk1:" + good->substr(5)}) {
        EXPECT_EQ(p.unprotect(stored), std::nullopt) << stored;
    }
    EXPECT_EQ(other.unprotect(*good), std::nullopt);  // another user's key
}

TEST_F(KeyFileSecretProtectorTest, ReadingMakesNoKey) {
    KeyFileSecretProtector p(m_dir / "none");
    EXPECT_EQ(p.unprotect("SVK1:" + std::string(56, '0')), std::nullopt);
    EXPECT_FALSE(fs::exists(m_dir / "none"));
}

TEST_F(KeyFileSecretProtectorTest, NoKeyNoProtection) {
    // A folder that cannot be made (its parent is a file), even for root.
    std::ofstream(m_dir / "file") << "x";
    KeyFileSecretProtector blocked(m_dir / "file" / "sub");
    EXPECT_EQ(blocked.protect("secret"), std::nullopt);
    EXPECT_FALSE(blocked.error().empty());

    // A damaged key file is left alone rather than replaced.
    std::ofstream(m_dir / "secret.key") << "short";
    fs::permissions(m_dir / "secret.key", fs::perms::owner_read | fs::perms::owner_write);
    KeyFileSecretProtector damaged(m_dir);
    EXPECT_EQ(damaged.protect("secret"), std::nullopt);
    std::ifstream in(m_dir / "secret.key");
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "short");
}

// As ssh does with a private key: a key file the group or others may read or write is not used,
// and the user is told how to make it private. The key itself is kept, so that the passwords
// stored under it open again once the mode is mended.
TEST_F(KeyFileSecretProtectorTest, KeyFileOpenToOthersIsRefusedWithTheFix) {
    KeyFileSecretProtector maker(m_dir);
    const auto stored = maker.protect("secret");
    ASSERT_TRUE(stored);
    const fs::path key = m_dir / "secret.key";
    EXPECT_EQ(fs::status(key).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(maker.keyFileRefusal(), "");

    for (unsigned mode : {0640u, 0604u, 0620u, 0602u, 0660u, 0644u, 0666u}) {
        SCOPED_TRACE(mode);
        fs::permissions(key, fs::perms(mode));
        KeyFileSecretProtector p(m_dir);
        EXPECT_EQ(p.unprotect(*stored), std::nullopt);
        EXPECT_EQ(p.protect("other"), std::nullopt);
        const std::string refusal = p.keyFileRefusal();
        EXPECT_NE(refusal.find("chmod 600 " + key.string()), std::string::npos) << refusal;
        EXPECT_NE(p.error().find("chmod 600"), std::string::npos) << p.error();
        EXPECT_EQ(fs::file_size(key), 32u);
    }
    for (unsigned mode : {0600u, 0400u}) {
        SCOPED_TRACE(mode);
        fs::permissions(key, fs::perms(mode));
        KeyFileSecretProtector p(m_dir);
        EXPECT_EQ(p.unprotect(*stored), "secret");
        EXPECT_EQ(p.keyFileRefusal(), "");
    }
}

}  // namespace
}  // namespace sorvikan::core

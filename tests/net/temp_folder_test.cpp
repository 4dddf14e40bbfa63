/*
 * Checks TempFolder. create makes a folder that only its owner can read, write or enter.
 * uniquePageFile makes a distinct, existing file inside it with the given suffix, and refuses a
 * suffix that would leave the folder. Destroying the TempFolder removes its whole tree, including
 * a folder without write permission, but does not follow a symbolic link out of it.
 */
#include "net/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

namespace sorvikan::net {
namespace {

namespace fs = std::filesystem;

TEST(TempFolder, PrivateFolderWithUniquePageNames) {
    std::string error;
    auto folder = TempFolder::create(error);
    ASSERT_TRUE(folder) << error;
    struct stat st {};
    ASSERT_EQ(::stat(folder->path().c_str(), &st), 0);
    // Masking with 0777 keeps only the permission bits; 0700 means read, write and search for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    std::set<fs::path> names;
    for (int i = 0; i < 50; ++i) {
        auto page = folder->uniquePageFile(".html");
        ASSERT_TRUE(page);
        EXPECT_EQ(page->parent_path(), folder->path());
        EXPECT_TRUE(page->filename().string().ends_with(".html"));
        EXPECT_TRUE(fs::exists(*page));
        names.insert(*page);
    }
    EXPECT_EQ(names.size(), 50u);
    // A suffix containing "/.." would put the file outside the folder, so no path is returned.
    EXPECT_FALSE(folder->uniquePageFile("/../escape.html"));
}

TEST(TempFolder, RemovedWithEverythingInsideButNothingOutside) {
    std::string error;
    auto outside = TempFolder::create(error);
    ASSERT_TRUE(outside) << error;
    fs::path keep = outside->path() / "keep.txt";
    std::ofstream(keep) << "keep";

    auto folder = TempFolder::create(error);
    ASSERT_TRUE(folder) << error;
    fs::path root = folder->path();
    fs::create_directories(root / "sub" / "locked");
    std::ofstream(root / "sub" / "locked" / "page.html") << "x";
    // With read and search but no write permission, the page inside cannot be unlinked as it
    // stands, yet the removal below must still succeed.
    fs::permissions(root / "sub" / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    // keep.txt survives only if the removal deletes the link itself rather than what it points to.
    fs::create_symlink(outside->path(), root / "link");
    folder.reset();

    EXPECT_FALSE(fs::exists(root));
    EXPECT_TRUE(fs::exists(keep));
}

}  // namespace
}  // namespace sorvikan::net

/*
 * Checks IniSettings against files laid out the way QSettings writes them. The tests cover reading
 * its quirks, writing values and keys so that it reads them back, keeping untouched lines byte for
 * byte, and refusing broken or unreadable files while leaving them as they are. Each test gets a
 * fresh temporary folder from SetUp, which TearDown removes. write puts text into settings.ini
 * there, and read fetches a file back through readWholeFile. An IniSettings is built on a path,
 * reports loaded() and error(), answers getters and setters by section and key, and writes the
 * file on save().
 */
#include "core/ini_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/atomic_file.h"
#include "core/cp932.h"
#include "core/cp932_literal.h"

namespace sorvikan::core {
namespace {

using namespace literals;
namespace fs = std::filesystem;

class IniSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so the pattern string must be writable
        // and becomes the folder's name. A null return stops the test before any file is written.
        std::string pattern = (fs::temp_directory_path() / "ini_settings_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Binary mode, so the carriage returns and every other byte of the text land in the file
    // unchanged.
    fs::path write(const std::string& text) {
        fs::path p = m_dir / "settings.ini";
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string read(const fs::path& p) {
        std::string text, error;
        // A failed read marks the test failed but still returns whatever text there is, so the
        // caller's own comparison reports as well.
        EXPECT_TRUE(readWholeFile(p, text, error)) << error;
        return text;
    }

    fs::path m_dir;
};

// A file as the desktop program leaves it, with the quirks QSettings puts in.
constexpr const char* kDesktopFile =
    "\xEF\xBB\xBF"
    "[BidDialog]\r\n"
    "DefaultTime=45\r\n"
    "\r\n"
    "; written by hand\n"
    "[General]\n"
    "RecentFile=/home/taro/"
    "\xE3\x82\xAA\xE3\x83\xBC\xE3\x82\xAF\xE3\x82\xB7\xE3\x83\xA7\xE3\x83\xB3/list.qvl\n"
    "\n"
    "[MainView]\n"
    "Keyword=\"\xE3\x82\xAB\xE3\x83\xA1\xE3\x83\xA9, \xE3\x83\xAC\xE3\x83\xB3\xE3\x82\xBA\"\n"
    "Padded=\"  two spaces\"\n"
    "Path=C:\\\\Users\\\\taro\n"
    "Escaped=tab\\there\\nnext \\\"q\\\" \\x41\\101\n"
    "Trailing=value   ; comment\n"
    "At=@@home\n"
    "Multi%20Word=1\n"
    "\n"
    "[%General]\n"
    "Odd=2\n"
    "\n"
    "[DlgTakeInWizFilter]\n"
    "Keywords\\Include=x\n";

// The [General] header maps to the top-level section "", while [%General] is the escaped name of a
// real section called General. A backslash in a key splits off a subsection that the getters join
// to the section with '/', and %20 in a key reads as a space. Quoted values keep their spaces and
// separators. Unquoted ones lose a trailing ';' comment and the blanks before it, and a leading @@
// reads as a single @.
TEST_F(IniSettingsTest, ReadsWhatQSettingsWrites) {
    IniSettings s(write(kDesktopFile));
    ASSERT_TRUE(s.loaded()) << s.error();
    EXPECT_EQ(s.getInt("BidDialog", "DefaultTime", 60), 45);
    EXPECT_EQ(s.getString("", "RecentFile", ""),
              std::string("/home/taro/"_sj) + std::string("オークション"_sj) + "/list.qvl");
    EXPECT_EQ(s.getString("MainView", "Keyword", ""), "カメラ, レンズ"_sj);
    EXPECT_EQ(s.getString("MainView", "Padded", ""), "  two spaces");
    EXPECT_EQ(s.getString("MainView", "Path", ""), "C:\\Users\\taro");
    // \x41 and \101 are a hex and an octal escape of the same letter, which is why the value ends
    // in "AA".
    EXPECT_EQ(s.getString("MainView", "Escaped", ""), "tab\there\nnext \"q\" AA");
    EXPECT_EQ(s.getString("MainView", "Trailing", ""), "value");
    EXPECT_EQ(s.getString("MainView", "At", ""), "@home");
    EXPECT_EQ(s.getInt("MainView", "Multi Word", 0), 1);
    EXPECT_EQ(s.getInt("General", "Odd", 0), 2);
    EXPECT_EQ(s.getString("DlgTakeInWizFilter/Keywords", "Include", ""), "x");
    EXPECT_EQ(s.getInt("BidDialog", "Missing", 7), 7);
}

// Each case gives the line that must appear under the given header in the saved file. The value
// set must also come back when the file is read again.
TEST_F(IniSettingsTest, WritesValuesAndKeysTheWayQSettingsReadsThem) {
    struct Case {
        std::string section, key, value, line, header;
    };
    // Values holding ';', ',' or '=' or edge spaces are quoted, and a leading @ is doubled.
    // Backslash, quote, newline and tab get their escapes, and other control bytes are written as
    // \x. In the Control case the 'f' after \x1 is escaped too, as \x66, because a plain 'f' is a
    // hex digit and would extend \x1 into \x1f. Keys with no section go under [General], and a
    // real General section becomes [%General].
    const Case cases[] = {
        {"Option", "Plain", "abc", "Plain=abc", "[Option]"},
        {"Option", "Separators", "a;b,c=d", "Separators=\"a;b,c=d\"", "[Option]"},
        {"Option", "Edges", " pad ", "Edges=\" pad \"", "[Option]"},
        {"Option", "At", "@Rect(1 2)", "At=@@Rect(1 2)", "[Option]"},
        {"Option", "Escapes", "C:\\x \"q\"\n\t", "Escapes=C:\\\\x \\\"q\\\"\\n\\t", "[Option]"},
        {"Option", "Control",
         std::string("\x01"
                     "f",
                     2),
         "Control=\\x1\\x66", "[Option]"},
        {"Option", "Japanese", std::string("落札"_sj), "Japanese=落札", "[Option]"},
        {"Option", "Two Words", "1", "Two%20Words=1", "[Option]"},
        {"", "TopLevel", "1", "TopLevel=1", "[General]"},
        {"General", "Clash", "1", "Clash=1", "[%General]"},
        {"Outer/Inner", "Key", "1", "Inner\\Key=1", "[Outer]"},
    };
    // Neither the file nor the sub folder exists yet: loaded() is true for a missing file, and
    // save() has to create the folder.
    fs::path p = m_dir / "sub" / "new.ini";
    {
        IniSettings s(p);
        ASSERT_TRUE(s.loaded());
        for (const Case& c : cases) s.setString(c.section, c.key, c.value);
        ASSERT_TRUE(s.save()) << s.error();
    }
    std::string text = read(p);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The header is searched with its newline, and the line with newlines on both sides. This
        // keeps a key from matching a longer one, and the line must end with a newline.
        auto header = text.find(c.header + "\n");
        ASSERT_NE(header, std::string::npos);
        // With no later header, next is npos and substr runs to the end of the text.
        auto next = text.find("\n[", header + 1);
        EXPECT_NE(text.substr(header, next - header).find("\n" + c.line + "\n"), std::string::npos)
            << text;
    }
    IniSettings back(p);
    ASSERT_TRUE(back.loaded()) << back.error();
    EXPECT_EQ(back.values(), IniSettings(p).values());
    for (const Case& c : cases) EXPECT_EQ(back.getString(c.section, c.key, "?"), c.value) << c.key;
}

// A save with no changes must reproduce the file byte for byte, including @ByteArray escapes and a
// four-byte UTF-8 character that are kept as they stand. After a change only the touched line
// differs, and a new section is appended after a blank line. Removing a section drops its header
// and all its lines.
TEST_F(IniSettingsTest, KeepsWhatItDoesNotTouch) {
    const std::string original =
        "[MainList]\n"
        "Columns=1, 2, 3\n"
        "Geometry=@ByteArray(\\x1\\xd9\\xd0\\xcb)\n"
        "Smile=\xF0\x9F\x98\x80 ok\n"
        "Count=3\n";
    fs::path p = write(original);
    IniSettings s(p);
    ASSERT_TRUE(s.loaded()) << s.error();
    ASSERT_TRUE(s.save());
    EXPECT_EQ(read(p), original);

    s.setInt("MainList", "Count", 4);
    s.setInt("BidDialog", "DefaultTime", 30);
    ASSERT_TRUE(s.save());
    EXPECT_EQ(read(p),
              "[MainList]\nColumns=1, 2, 3\nGeometry=@ByteArray(\\x1\\xd9\\xd0\\xcb)\n"
              "Smile=\xF0\x9F\x98\x80 ok\nCount=4\n\n[BidDialog]\nDefaultTime=30\n");

    s.removeSection("MainList");
    ASSERT_TRUE(s.save());
    EXPECT_EQ(read(p), "[BidDialog]\nDefaultTime=30\n");
}

// Each case names the line the error must mention: an unclosed header, a line without '=',
// non-UTF-8 bytes, an empty key and a NUL byte. A refused file gives no values, and save() refuses
// too, so the setter call cannot overwrite the file.
TEST_F(IniSettingsTest, BrokenFileIsRefusedAndLeftAlone) {
    // The explicit length 13 keeps the NUL byte and the newline after it, which construction from
    // a plain C string would cut off.
    const std::pair<std::string, std::string> cases[] = {
        {"[Option\nA=1\n", "line 1"},         {"[Option]\nA=1\njust some words\n", "line 3"},
        {"[Option]\nA=\x82\xA0\n", "line 2"},  // CP932 bytes, not UTF-8
        {"[Option]\n=1\n", "line 2"},         {std::string("[Option]\nA=\0\n", 13), "line 2"},
    };
    for (const auto& [text, where] : cases) {
        SCOPED_TRACE(where);
        fs::path p = write(text);
        IniSettings s(p);
        EXPECT_FALSE(s.loaded());
        EXPECT_NE(s.error().find(where), std::string::npos) << s.error();
        EXPECT_TRUE(s.values().empty());
        s.setInt("Option", "A", 2);
        EXPECT_FALSE(s.save());
        EXPECT_EQ(read(p), text);
    }
}

// A missing file counts as loaded and empty, and reading it does not create it. A folder or a FIFO
// in its place is an error, and save() then refuses.
TEST_F(IniSettingsTest, MissingFileIsEmptyAndUnreadableIsAnError) {
    IniSettings missing(m_dir / "none.ini");
    EXPECT_TRUE(missing.loaded());
    EXPECT_TRUE(missing.values().empty());
    EXPECT_FALSE(fs::exists(m_dir / "none.ini"));

    // POSIX opening of a FIFO for reading waits for a writer. This test only finishes if such a
    // path is refused as unreadable without that wait.
    ASSERT_EQ(::mkfifo((m_dir / "pipe.ini").c_str(), 0600), 0);
    for (const fs::path& p : {m_dir, m_dir / "pipe.ini"}) {  // no regular file where it should be
        IniSettings s(p);
        EXPECT_FALSE(s.loaded());
        EXPECT_NE(s.error().find("cannot read"), std::string::npos) << s.error();
        EXPECT_FALSE(s.save());
    }
}

}  // namespace
}  // namespace sorvikan::core

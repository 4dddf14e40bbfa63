/*
 * Drives the command line through runCli with its arguments, input text and two output streams,
 * inside a temporary folder whose settings file points the key folder there too. Most cases read
 * the list back through show, which prints it as JSON. They cover building a list step by step,
 * every stored field, refusals that leave the file byte for byte the same, old schemas, page
 * addresses for another site, a key file open to others, unreadable or damaged files, settings
 * taken from the config file or the user's config folder, and the password read from input.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../core/legacy_list_file.h"
#include "cli/cli_app.h"
#include "cli/edit_commands.h"
#include "cli/list_file_access.h"
#include "core/atomic_file.h"
#include "core/cp932.h"
#include "core/cp932_literal.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace core::literals;

// The exit status and everything written to standard output and standard error.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "cli_test.XXXXXX").string();
        // mkdtemp fills in the XXXXXX of pattern in place, so pattern then holds the folder's
        // name.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_keys = m_dir / "keys";
        m_config = m_dir / "settings.ini";
        m_list = (m_dir / "list.qvl").string();
        // The key folder lies inside the temporary folder, so no case touches a real key.
        writeFile(m_config, "[Option]\nSecretKeyFolder=" + m_keys.string() + "\n");
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static void writeFile(const fs::path& p, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // any later read.
        std::ofstream(p, std::ios::binary) << bytes;
    }
    static std::string readFile(const fs::path& p) {
        std::string bytes, error;
        EXPECT_TRUE(core::readWholeFile(p, bytes, error)) << error;
        return bytes;
    }

    Outcome run(std::vector<std::string> args, const std::string& input = "") {
        // Every run goes through the test settings; empty input matters to --password-stdin, which
        // fails on it.
        args.insert(args.begin(), {"--config", m_config.string()});
        std::istringstream in(input);
        std::ostringstream out, err;
        int status = runCli(args, in, out, err);
        return {status, out.str(), err.str()};
    }
    Json show() {
        Outcome r = run({"show", m_list});
        EXPECT_EQ(r.status, 0) << r.err;
        // Json::parse throws when the output is not JSON, so a broken show fails the case.
        return Json::parse(r.out);
    }
    // Writes a document straight through the list file writer, for states the commands cannot
    // reach without the site (prices, end times, pictures).
    void saveDoc(core::CVeltoDoc& doc) {
        core::IniSettings settings(m_config);
        std::istringstream in;
        std::ostringstream out, err;
        CliContext context{in, out, err, settings, m_keys};
        // Saves through the same list writer the commands use, with streams of its own that no
        // case reads.
        saveList(context, m_list, doc);
    }

    fs::path m_dir, m_keys, m_config;
    std::string m_list;
};

TEST_F(CliTest, BuildsAListFromTheCommandLine) {
    // Order matters: set-group comes before the rename, so b200 and c300 follow the group to its
    // new name. "--" ends the options, so the comment may start with dashes. c300's reservation is
    // cancelled and x100 deleted, leaving two auctions.
    std::vector<std::pair<std::vector<std::string>, std::string>> steps = {
        {{"new", m_list, "--user", "taro", "--password-stdin"}, "s3cret pass\n"},
        {{"add", m_list, "x100", "b200", "c300"}, ""},
        {{"group", m_list, "add", "カメラ"}, ""},
        {{"group", m_list, "limit", "カメラ", "1", "--count-leading"}, ""},
        {{"set-group", m_list, "カメラ", "b200", "c300"}, ""},
        {{"label", m_list, "3", "b200"}, ""},
        {{"comment", m_list, "--break", "--", "--送料込み", "b200"}, ""},
        {{"reserve", m_list, "b200", "--amount", "1,500", "--seconds", "90"}, ""},
        {{"reserve", m_list, "c300", "--amount=2000"}, ""},
        {{"cancel", m_list, "c300"}, ""},
        {{"group", m_list, "rename", "カメラ", "レンズ"}, ""},
        {{"delete", m_list, "x100"}, ""},
    };
    for (const auto& [args, input] : steps) {
        Outcome r = run(args, input);
        ASSERT_EQ(r.status, 0) << args[0] << ": " << r.err;
    }
    Json j = show();
    EXPECT_EQ(j["schema"], 700);
    EXPECT_EQ(j["UserId"], "taro");
    EXPECT_EQ(j["HasPassword"], true);
    ASSERT_EQ(j["auctions"].size(), 2u);
    const Json& b = j["auctions"][0];
    EXPECT_EQ(b["AuctionId"], "b200");
    EXPECT_EQ(b["GroupName"], "レンズ");
    EXPECT_EQ(b["Label"], 3);
    EXPECT_EQ(b["Comment"], "--送料込み");
    EXPECT_EQ(b["CommentBreak"], 1);
    // "1,500" with a comma is read as 1500.
    EXPECT_EQ(b["BidPrice"], 1500);
    EXPECT_EQ(b["BidTime"], 90);
    EXPECT_EQ(b["BidValue"], 0);
    const Json& c = j["auctions"][1];
    EXPECT_EQ(c["AuctionId"], "c300");
    EXPECT_EQ(c["BidPrice"], 0);
    EXPECT_EQ(c["BidTime"], 0);
    EXPECT_EQ(c["CommentBreak"], 0);
    // The limit of 1 with --count-leading is kept under the new group name.
    Json lens = {{"GroupName", "レンズ"}, {"MaxWins", 1}, {"CountLeadingAsWon", 1}};
    EXPECT_NE(std::find(j["groups"].begin(), j["groups"].end(), lens), j["groups"].end())
        << j["groups"];
    EXPECT_EQ(j["currentGroup"], nullptr);

    // The password is kept protected, and the key beside the settings of --config.
    std::string file = readFile(m_list);
    // The plain password never appears in the file bytes.
    EXPECT_EQ(file.find("s3cret"), std::string::npos);
    EXPECT_TRUE(fs::exists(m_keys / "secret.key"));
}

TEST_F(CliTest, ShowPrintsEveryStoredField) {
    core::CVeltoDoc doc;
    // Built directly for states no command can set without the site.
    doc.restoreAccount("jiro", {});
    doc.addGroup("group1")->MaxWins = 2;
    doc.setCurrentGroup("group1");  // new auctions join it
    core::AucItem* a = doc.AddAuction("e1");
    a->Title = "限定モデル"_sj;
    a->SellerId.setKey("seller9");
    // The lowest int value passes through show unchanged.
    a->SellerRating = INT32_MIN;
    a->CurrentPrice = 1200;
    // Flags 1 and 16 show as 17.
    a->PaymentMethods = 1 | 16;
    a->EndTime = core::OleDate(45000.5, core::OleDate::Status::Valid);
    a->HasReserve = 1;
    a->PageHtml = "abc";
    a->ThumbnailData = std::string("\xFF\xD8\xFF", 3);
    a->BidMsg = "入札済み"_sj;
    core::AucItem* b = doc.AddAuction("d2");
    b->EndTime = core::OleDate::null();
    b->ThumbnailData = std::string();
    core::Person* p = doc.sellers().findOrCreate("seller9");
    p->TotalRatings = 10;
    p->PersonComment = "丁寧"_sj;
    doc.sellers().rebuildSelection({"seller9"});
    doc.addToList(core::PersonListKind::Blacklist, "bad1");
    saveDoc(doc);

    Json j = show();
    EXPECT_EQ(j["UserId"], "jiro");
    EXPECT_EQ(j["HasPassword"], false);
    ASSERT_EQ(j["auctions"].size(), 2u);
    const Json& d = j["auctions"][0];  // collection order: d2 before e1
    EXPECT_EQ(d["AuctionId"], "d2");
    // A null end time shows status 2 with value 0.0; the valid one below shows status 0.
    EXPECT_EQ(d["EndTime"], (Json{{"status", 2}, {"value", 0.0}}));
    EXPECT_EQ(d["ThumbnailBytes"], 0);
    EXPECT_EQ(d["ThumbnailMd5"], "");
    // Page HTML and thumbnails are shown as byte counts and MD5 digests, not their bytes.
    EXPECT_EQ(d["PageHtmlMd5"], "d41d8cd98f00b204e9800998ecf8427e");
    const Json& e = j["auctions"][1];
    const char* fields[] = {"AuctionId",      "ServerNumber",   "PageUrl",       "SellerRating",
                            "IsStore",        "Title",          "StartPrice",    "CurrentPrice",
                            "BuyNowPrice",    "HasReserve",     "Quantity",      "BidCount",
                            "HighestBidder",  "Ended",          "EndTime",       "Region",
                            "NoExtension",    "PaymentMethods", "Description",   "Category1",
                            "Category2",      "Label",          "Importance",    "Comment",
                            "CommentBreak",   "Excluded",       "BidTime",       "BidPrice",
                            "BidValue",       "BidMsg",         "PageHtmlBytes", "PageHtmlMd5",
                            "ThumbnailBytes", "ThumbnailMd5",   "SellerId",      "GroupName"};
    // Size and membership together prove e has exactly these 36 fields, none missing and none
    // extra.
    EXPECT_EQ(e.size(), std::size(fields));
    for (const char* f : fields) EXPECT_TRUE(e.contains(f)) << f;
    EXPECT_EQ(e["Title"], "限定モデル");
    EXPECT_EQ(e["SellerRating"], INT32_MIN);
    EXPECT_EQ(e["PaymentMethods"], 17);
    EXPECT_EQ(e["HasReserve"], 1);
    EXPECT_EQ(e["EndTime"], (Json{{"status", 0}, {"value", 45000.5}}));
    EXPECT_EQ(e["PageHtmlBytes"], 3);
    EXPECT_EQ(e["PageHtmlMd5"], "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(e["ThumbnailBytes"], 3);
    EXPECT_EQ(e["ThumbnailMd5"].get<std::string>().size(), 32u);
    EXPECT_EQ(e["BidMsg"], "入札済み");
    EXPECT_EQ(e["SellerId"], "seller9");
    EXPECT_EQ(e["GroupName"], "group1");

    EXPECT_EQ(j["sellers"]["selection"], Json::array({"seller9"}));
    const Json& s = j["sellers"]["persons"];
    ASSERT_EQ(s.size(), 1u);
    // Ratings never set show as 0x7FFFFFFF.
    EXPECT_EQ(s[0], (Json{{"SellerId", "seller9"},
                          {"TotalRatings", 10},
                          {"GoodRatings", 0x7FFFFFFF},
                          {"BadRatings", 0x7FFFFFFF},
                          {"IsStore", 0},
                          {"AccountState", 0},
                          {"PersonComment", "丁寧"}}));
    EXPECT_EQ(j["blacklist"]["persons"][0]["SellerId"], "bad1");
    EXPECT_TRUE(j["favourites"]["persons"].empty());
    // Six labels appear though none were set, label 1 with its default colour and name.
    ASSERT_EQ(j["labels"].size(), 6u);
    EXPECT_EQ(j["labels"][1], (Json{{"number", 1}, {"colour", 255}, {"name", "ラベル１"}}));
    EXPECT_EQ(j["currentGroup"], "group1");
}

// Every refusal names its reason and leaves the file exactly as it was.
TEST_F(CliTest, RefusalsLeaveTheFileAlone) {
    core::CVeltoDoc doc;
    doc.restoreAccount("taro", {});
    // p1000 costs 1000, old1 ended an hour ago, ex1 sits in the exclusion group and g1 already
    // exists, so each refusal below has the state it needs.
    doc.AddAuction("p1000")->CurrentPrice = 1000;
    core::AucItem* over = doc.AddAuction("old1");
    over->EndTime = core::OleDate::fromTimeT(std::time(nullptr) - 3600);
    core::AucItem* excluded = doc.AddAuction("ex1");
    doc.addGroup("g1");
    core::Group* exclusion = doc.groups().exclusionGroup();
    ASSERT_TRUE(excluded->assignGroup(exclusion, exclusion->GroupName()));
    saveDoc(doc);
    // The exact bytes before any command, compared after each refusal.
    const std::string before = readFile(m_list);

    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    // Boundaries: 999 is under the price of 1000 and refused, 99999999999 is too big, and seconds
    // of -1 or the lowest int are refused while 0 is accepted after the loop.
    const Case cases[] = {
        {{"delete", m_list, "p1000", "nope"}, "unknown auction ID: nope"},
        {{"reserve", m_list, "p1000", "--amount", "abc"}, "入札価格が正しくありません。"},
        {{"reserve", m_list, "p1000", "--amount", "0"}, "入札価格が正しくありません。"},
        {{"reserve", m_list, "p1000", "--amount", "99999999999"}, "入札価格が正しくありません。"},
        {{"reserve", m_list, "p1000", "--amount", "999"},
         "現在価格より低い金額を指定しても入札できません。"},
        {{"reserve", m_list, "p1000", "--amount", "1000", "--seconds", "1.5"},
         "整数を入力してください。"},
        {{"reserve", m_list, "p1000", "--amount", "1000", "--seconds", "-1"},
         "--seconds must be 0 or more"},
        {{"reserve", m_list, "p1000", "--amount", "1000", "--seconds", "-2147483648"},
         "--seconds must be 0 or more"},
        {{"reserve", m_list, "old1", "--amount", "5000"}, "このオークションは既に終了しています。"},
        {{"reserve", m_list, "p1000"}, "needs --amount"},
        {{"group", m_list, "add", "__mine"},
         "\"__\"で始まるグループ名は指定できません。（予約グループ名）"},
        {{"group", m_list, "add", "g1"}, "既に同じグループ名があります。"},
        {{"group", m_list, "add", ""}, "cannot be empty"},
        {{"group", m_list, "rename", "", "main"}, "cannot be renamed"},
        {{"group", m_list, "delete", "__DEF_IGNORE__"}, "cannot be renamed or deleted"},
        {{"group", m_list, "limit", "g1", "-1"}, "cannot be negative"},
        {{"group", m_list, "limit", "g1", "x"}, "整数を入力してください。"},
        {{"group", m_list, "limit", "none", "1"}, "no group named"},
        {{"group", m_list, "add", "g2", "--count-leading"}, "limit only"},
        {{"set-group", m_list, "g1", "ex1"}, "excluded"},
        {{"label", m_list, "9", "p1000"}, "no label 9"},
        {{"add", m_list, "../x"}, "not an auction ID"},
        {{"comment", m_list, "😀", "p1000"}, "code page 932"},
        {{"account", m_list, "--user", "taro"}, "--password-stdin"},
        {{"account", m_list, "--user", "taro", "--password", "x"}, "unknown option --password"},
        {{"new", m_list}, "already exists"},
        {{"frob", m_list}, "unknown command frob"},
        {{"show"}, "wrong number of arguments"},
    };
    for (const Case& c : cases) {
        // Names the command and the argument after the list path, so a failing case can be found.
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 2 ? c.args[2] : ""));
        Outcome r = run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(c.expected), std::string::npos) << r.err;
        // A refusal prints nothing to standard output; its reason goes to standard error with
        // status 1.
        EXPECT_TRUE(r.out.empty());
        EXPECT_EQ(readFile(m_list), before);
    }
    // The boundaries the refusals sit on are accepted.
    EXPECT_EQ(run({"reserve", m_list, "p1000", "--amount", "1000", "--seconds", "0"}).status, 0);
}

TEST_F(CliTest, ShowReportsTheSchemaOfOldFiles) {
    // An early list: magic, schema 200, account, no auctions, a bare seller count.
    std::string bytes("!Quorvanti!-Sorvi-kan", 22);
    bytes += std::string("\xC8\0\0\0", 4) + "\x03old" + std::string("\0", 1) + std::string(8, '\0');
    // The early file has no labels or groups of its own, yet show reports six labels and two
    // groups beside schema 200.
    writeFile(m_list, bytes);
    Json j = show();
    EXPECT_EQ(j["schema"], 200);
    EXPECT_EQ(j["UserId"], "old");
    EXPECT_EQ(j["labels"].size(), 6u);
    EXPECT_EQ(j["groups"].size(), 2u);
    // Saving writes the current schema.
    ASSERT_EQ(run({"add", m_list, "a1"}).status, 0);
    EXPECT_EQ(show()["schema"], 700);
}

// A list kept for another site points its auctions at that site's item pages, for new auctions
// and for records written before the page address was stored.
TEST_F(CliTest, PageAddressesComeFromTheConfiguredSite) {
    const std::string prefix = "http://page.auctions.example.org/jp/auction/";
    // The [Site] host sets the prefix every page address must start with.
    writeFile(m_config, "[Option]\nSecretKeyFolder=" + m_keys.string() +
                            "\n\n[Site]\nSiteTopHost=auctions.example.org\n");
    core::CVeltoDoc old;
    old.AddAuction("o1");
    old.findAuction("o1")->PageUrl = "not written by schema 900";
    // Written at auction schema 900 through the legacy writer, which leaves the page address out,
    // so the reader must derive it from the configured site.
    writeFile(m_list, core::legacy::file(old, {.auction = 900}, ""));

    ASSERT_EQ(run({"add", m_list, "n1"}).status, 0);
    Json auctions = show()["auctions"];
    ASSERT_EQ(auctions.size(), 2u);
    for (const Json& a : auctions) {
        SCOPED_TRACE(a["AuctionId"].get<std::string>());
        EXPECT_EQ(a["PageUrl"], prefix);
    }
}

// A password key others could read is not used; the user hears how to mend it, the list
// still opens and its stored password is written back untouched.
TEST_F(CliTest, KeyFileOpenToOthersIsRefusedWithTheFix) {
    ASSERT_EQ(run({"new", m_list, "--user", "taro", "--password-stdin"}, "secret\n").status, 0);
    const fs::path key = m_keys / "secret.key";
    // 0644 lets others read the key; it is refused while it stays open to them.
    fs::permissions(key, fs::perms(0644));

    Outcome shown = run({"show", m_list});
    EXPECT_EQ(shown.status, 0);
    EXPECT_NE(shown.err.find("chmod 600 " + key.string()), std::string::npos) << shown.err;
    // add still saves and warns, writing the stored password back untouched, while account, which
    // needs the key to store a new password, fails.
    Outcome added = run({"add", m_list, "a1"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_NE(added.err.find("chmod 600"), std::string::npos) << added.err;
    Outcome account = run({"account", m_list, "--user", "taro", "--password-stdin"}, "new\n");
    EXPECT_EQ(account.status, 1);
    EXPECT_NE(account.err.find("chmod 600"), std::string::npos) << account.err;

    fs::permissions(key, fs::perms(0600));
    Outcome mended = run({"show", m_list});
    EXPECT_EQ(mended.status, 0);
    EXPECT_EQ(mended.err, "");
    // The password saved while the key was refused opens again.
    core::IniSettings settings(m_config);
    std::istringstream in;
    std::ostringstream out, err;
    CliContext context{in, out, err, settings, m_keys};
    core::CVeltoDoc doc;
    loadList(context, m_list, doc);
    EXPECT_EQ(doc.password(), "secret");
    EXPECT_NE(doc.findAuction("a1"), nullptr);
}

TEST_F(CliTest, UnreadableFilesAreReportedAndKept) {
    // A missing file, a FIFO and a directory each fail with the open-failure text and status 1.
    ASSERT_EQ(::mkfifo((m_dir / "pipe.qvl").c_str(), 0600), 0);
    for (const char* name : {"none.qvl", "pipe.qvl", "."}) {
        Outcome r = run({"show", (m_dir / name).string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("ドキュメントを開くことに失敗しました。"), std::string::npos) << r.err;
    }

    ASSERT_EQ(run({"new", m_list, "--user", "taro"}).status, 0);
    ASSERT_EQ(run({"add", m_list, "a1", "a2"}).status, 0);
    const std::string good = readFile(m_list);
    // Half a file, plain text, and a valid start followed by 40 bytes of 0xFF.
    const std::string damaged[] = {good.substr(0, good.size() / 2), "not a list file at all",
                                   good.substr(0, 30) + std::string(40, '\xFF')};
    for (const std::string& bytes : damaged) {
        writeFile(m_list, bytes);
        for (const auto& args : {std::vector<std::string>{"show", m_list}, {"add", m_list, "a3"}}) {
            Outcome r = run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("予期しないファイル形式です。"), std::string::npos) << r.err;
            // Neither show nor add replaces the damaged bytes.
            EXPECT_EQ(readFile(m_list), bytes);
        }
    }
}

TEST_F(CliTest, SettingsComeFromTheConfigFile) {
    // DefaultTime 150 is used when --seconds is left out.
    writeFile(m_config, "[Option]\nSecretKeyFolder=" + m_keys.string() +
                            "\n\n[BidDialog]\nDefaultTime=150\n");
    ASSERT_EQ(run({"new", m_list}).status, 0);
    ASSERT_EQ(run({"add", m_list, "a1", "a2"}).status, 0);
    Outcome noId = run({"reserve", m_list, "a1", "--amount", "100"});
    // Without an account ID the reservation is still saved, with a warning on standard error.
    ASSERT_EQ(noId.status, 0) << noId.err;
    EXPECT_NE(noId.err.find("まずはじめに Yahoo! JAPAN ID を指定してください。"),
              std::string::npos);
    EXPECT_EQ(show()["auctions"][0]["BidTime"], 150);
    // The time used is proposed next time, as the reservation dialog does.
    ASSERT_EQ(run({"reserve", m_list, "a1", "--amount", "100", "--seconds", "75"}).status, 0);
    ASSERT_EQ(run({"reserve", m_list, "a2", "--amount", "100"}).status, 0);
    EXPECT_EQ(show()["auctions"][1]["BidTime"], 75);
    // The 75 s just given is written back as the new DefaultTime, which a2 then takes.
    EXPECT_NE(readFile(m_config).find("[BidDialog]\nDefaultTime=75\n"), std::string::npos);

    // The dialog lets a negative time through (after its question); proposed here, it would
    // make a reservation that never fires.
    writeFile(m_config, "[Option]\nSecretKeyFolder=" + m_keys.string() +
                            "\n\n[BidDialog]\nDefaultTime=-30\n");
    const std::string before = readFile(m_list);
    // A negative DefaultTime is refused with its value named, and the list keeps its bytes.
    Outcome negative = run({"reserve", m_list, "a2", "--amount", "200"});
    EXPECT_EQ(negative.status, 1);
    EXPECT_NE(negative.err.find("DefaultTime = -30"), std::string::npos) << negative.err;
    EXPECT_EQ(readFile(m_list), before);

    // An unclosed section makes the settings unreadable, and even show fails.
    writeFile(m_config, "[Option\n");
    Outcome broken = run({"show", m_list});
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.err.find("settings"), std::string::npos) << broken.err;
}

TEST_F(CliTest, DefaultSettingsLiveInTheUsersConfigFolder) {
    fs::path home = m_dir / "xdg";
    fs::create_directories(home / "Sorvi-kan");
    writeFile(home / "Sorvi-kan" / "!!クォルバ!!ソルビカン.ini", "[BidDialog]\nDefaultTime=33\n");
    // Without --config the settings come from the Sorvi-kan folder under XDG_CONFIG_HOME, and the
    // key folder defaults to it.
    ASSERT_EQ(::setenv("XDG_CONFIG_HOME", home.c_str(), 1), 0);
    std::istringstream in("pw\n");
    std::ostringstream out, err;
    ASSERT_EQ(runCli({"new", m_list, "--user", "u", "--password-stdin"}, in, out, err), 0)
        << err.str();
    // All calls share one input stream; only new reads its line.
    ASSERT_EQ(runCli({"add", m_list, "a1"}, in, out, err), 0) << err.str();
    ASSERT_EQ(runCli({"reserve", m_list, "a1", "--amount", "10"}, in, out, err), 0) << err.str();
    // show runs with the test settings, but BidTime was stored in the list by the reserve above,
    // so 33 still shows.
    EXPECT_EQ(show()["auctions"][0]["BidTime"], 33);
    EXPECT_TRUE(fs::exists(home / "Sorvi-kan" / "secret.key"));
}

TEST_F(CliTest, PasswordComesFromOneLineOfInput) {
    struct Case {
        std::string input;
        int status;
        bool hasPassword;
    };
    // CRLF is trimmed and later lines ignored, a last line without an end still counts, a blank
    // line means no password, and no input at all fails.
    const Case cases[] = {
        {"pw\r\nignored\n", 0, true},
        {"last line without end", 0, true},
        {"\n", 0, false},
        {"", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        // --force lets each case replace the list left by the one before.
        Outcome r = run({"new", m_list, "--force", "--user", "u", "--password-stdin"}, c.input);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 0) {
            EXPECT_EQ(show()["HasPassword"], c.hasPassword);
        }
    }
}

TEST(AuctionHasEnded, ComparesWholeSeconds) {
    std::time_t now = std::time(nullptr);
    struct Case {
        core::OleDate end;
        bool ended;
    };
    // A date one second past has ended; the current second and later have not, and invalid, null
    // and zero dates never count as ended.
    const Case cases[] = {
        {core::OleDate::fromTimeT(now - 1), true},
        {core::OleDate::fromTimeT(now), false},
        {core::OleDate::fromTimeT(now + 60), false},
        {core::OleDate::invalid(), false},
        {core::OleDate::null(), false},
        {core::OleDate(0.0), false},  // never read from the site
    };
    core::CVeltoDoc doc;
    core::AucItem* item = doc.AddAuction("a1");
    for (const Case& c : cases) {
        item->EndTime = c.end;
        EXPECT_EQ(auctionHasEnded(*item, now), c.ended) << c.end.value();
    }
}

}  // namespace
}  // namespace sorvikan::cli

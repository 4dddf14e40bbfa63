/*
 * Tests the list file reader and writer against the independent writer in legacy_list_file.h. The
 * tests cover layouts byte for byte, reading every older schema of every record, refusing damaged,
 * cut, crafted and newer files with the document cleared, and keeping the previous file when a
 * save fails. fillSample builds a document whose stored fields all differ from their defaults
 * somewhere. describe turns a document into text of every stored value, so two documents compare
 * as strings and a difference shows in the failure message. auctionFields and personFields pair
 * each field with the schema that first stored it, so the schema tests expect either the sample's
 * value or a fresh record's.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <type_traits>

#include "../support/cp932_text.h"
#include "core/atomic_file.h"
#include "core/cp932_literal.h"
#include "core/key_file_secret_protector.h"
#include "core/list_file_reader.h"
#include "core/list_file_writer.h"
#include "legacy_list_file.h"

namespace sorvikan::core {
namespace {

namespace fs = std::filesystem;
using namespace sorvikan::core::literals;
using namespace std::string_literals;
using legacy::Schemas;

// Stores the password in a readable form, so that whole files can be compared byte for byte.
class MarkingProtector : public SecretProtector {
public:
    // failing lets a test make a save fail at the password step. An empty password stays empty
    // rather than gaining the marker.
    std::optional<std::string> protect(std::string_view plain) override {
        if (failing) return std::nullopt;
        return plain.empty() ? std::string() : "enc:" + std::string(plain);
    }
    // Text without the marker is refused, like text protected under a key this machine lacks.
    std::optional<std::string> unprotect(std::string_view stored) override {
        if (stored.starts_with("enc:")) return std::string(stored.substr(4));
        return std::nullopt;
    }
    bool isProtectedForm(std::string_view stored) const override {
        return stored.starts_with("enc:");
    }
    bool failing = false;
};

using test::sj;

// The third element is the title, as RepeatedKeysKeepTheFirstRecord shows. insertAuction takes
// what createAuction made and returns a pointer to the stored item, which then gets its group key.
AucItem* addAuction(CVeltoDoc& doc, std::string id, std::string seller, std::string_view group) {
    AucItem* a = doc.insertAuction(doc.createAuction({std::move(id), 0, "", std::move(seller)}));
    a->GroupName.setKey(group);
    return a;
}

// A document in which every stored field differs from its default somewhere.
void fillSample(CVeltoDoc& doc) {
    doc.restoreAccount("buyer_01", sj("pw秘密"_sj));
    Person* alice = doc.sellers().findOrCreate("alice");
    alice->TotalRatings = 10;
    alice->GoodRatings = 9;
    alice->BadRatings = 1;
    alice->IsStore = 1;
    alice->AccountState = SellerAccount::Suspended;
    alice->PersonComment = sj("良い"_sj);
    // Info status and message are run-time state the file does not keep; the save and load test
    // checks they come back reset.
    alice->PersonInfoValue = JobStatus::Done;
    alice->PersonInfoMsg = "done";
    doc.sellers().findOrCreate("bob");
    // Selections name IDs already in the list, so the loaded selection can be compared as a list
    // of IDs.
    doc.sellers().rebuildSelection({"bob"});
    doc.favourites().findOrCreate("carol")->PersonComment = "fav";
    doc.favourites().findOrCreate("dave");
    doc.favourites().rebuildSelection({"carol", "dave"});
    doc.blacklist().findOrCreate("mallory")->AccountState = SellerAccount::Deleted;
    // The table is built up from empty rather than from the defaults, so loaded labels cannot pass
    // for defaulted ones.
    LabelTable labels;
    labels.clear();
    labels.append({0, 0, ""});
    labels.append({7, LabelTable::rgb(1, 2, 3), sj("特別"_sj)});
    doc.replaceLabels(labels);
    doc.addGroup("books");
    doc.setGroupLimits("books", 2, true);
    doc.addGroup("cds");
    doc.setGroupLimits("cds", 5, false);
    // books is the current group, which the group list writes at its end only for list schemas
    // above 200.
    doc.setCurrentGroup("books");

    AucItem* b = addAuction(doc, "b100", "alice", "books");
    b->ServerNumber = 12;
    b->PageUrl = "http://page12.example/jp/auction/";
    b->SellerRating = -3;
    b->IsStore = 1;
    b->Title = sj("本のタイトル"_sj);
    b->StartPrice = 100;
    b->CurrentPrice = 1500;
    b->BuyNowPrice = 9000;
    b->HasReserve = 1;
    b->Quantity = 2;
    b->BidCount = 7;
    b->HighestBidder = "rival";
    b->Ended = 1;
    // A valid date with a fractional day, so the raw double must survive the round trip.
    b->EndTime = OleDate(46000.75);
    b->Region = sj("東京都"_sj);
    b->NoExtension = 1;
    b->PaymentMethods = 0x1F;
    b->Description = "desc";
    b->Category1 = "cat1";
    b->Category2 = "cat2";
    b->Label = 7;
    b->Importance = 3;
    b->Comment = sj("コメント"_sj);
    b->CommentBreak = 1;
    b->BidTime = 30;
    b->BidPrice = 2000;
    b->BidValue = BidStatus::Failed;
    b->BidMsg = "refused";
    b->PageHtml = "<html>" + std::string(300, 'p') + "</html>";
    b->ThumbnailData = "\x89PIC\0\xFF-picture"s;  // raw bytes: the zero must survive
    // Job states, messages and the filter and hit flags are run-time fields; a load must reset
    // them, not restore them.
    b->AucItemValue = JobStatus::Done;
    b->AucItemMsg = "m";
    b->ThumbnailValue = JobStatus::Failed;
    b->ThumbnailMsg = "t";
    b->PendingFilter = 1;
    b->HitFlag = 1;

    // a200 sits in the exclusion group with a null end time.
    AucItem* a = addAuction(doc, "a200", "bob", Group::kExclusionName);
    a->Excluded = 1;
    a->EndTime = OleDate::null();
    a->Title = std::string(255, 'x');
    AucItem* c = addAuction(doc, "c300", "", "cds");
    // c300 has no seller and an invalid end time that still carries 1.5, so the status and the
    // value must both be kept.
    c->EndTime = OleDate(1.5, OleDate::Status::Invalid);
    c->Title = std::string(254, 'y');
}

// since is the item schema that first stored the field, and get renders the field as text. A field
// is expected from the file when since <= v and at its default otherwise.
struct AuctionField {
    std::uint32_t since;
    const char* name;
    std::function<std::string(const AucItem&)> get;
};

// Enums print as their underlying number, so statuses outside the named values still compare and
// show.
template <typename T>
std::string num(T v) {
    if constexpr (std::is_enum_v<T>)
        return std::to_string(static_cast<std::underlying_type_t<T>>(v));
    else
        return std::to_string(v);
}

// A function-local static, built on the first call and shared by every test; the order follows the
// record layout.
const std::vector<AuctionField>& auctionFields() {
    static const std::vector<AuctionField> fields = {
        {0, "AuctionId", [](const AucItem& a) { return a.AuctionId; }},
        {0, "SellerId", [](const AucItem& a) { return a.SellerId.key(); }},
        {0, "SellerRating", [](const AucItem& a) { return num(a.SellerRating); }},
        {0, "Title", [](const AucItem& a) { return a.Title; }},
        {0, "CurrentPrice", [](const AucItem& a) { return num(a.CurrentPrice); }},
        {0, "BidCount", [](const AucItem& a) { return num(a.BidCount); }},
        {0, "HighestBidder", [](const AucItem& a) { return a.HighestBidder; }},
        {0, "EndTime",
         [](const AucItem& a) {
             // The status goes with the value, so a null or invalid date with the same number
             // differs from a valid one.
             return num(static_cast<int>(a.EndTime.status())) + "/" + num(a.EndTime.value());
         }},
        {0, "NoExtension", [](const AucItem& a) { return num(a.NoExtension); }},
        {700, "IsStore", [](const AucItem& a) { return num(a.IsStore); }},
        {700, "Description", [](const AucItem& a) { return a.Description; }},
        {0, "Category1", [](const AucItem& a) { return a.Category1; }},
        {0, "Category2", [](const AucItem& a) { return a.Category2; }},
        {500, "StartPrice", [](const AucItem& a) { return num(a.StartPrice); }},
        {500, "BuyNowPrice", [](const AucItem& a) { return num(a.BuyNowPrice); }},
        {500, "HasReserve", [](const AucItem& a) { return num(a.HasReserve); }},
        {500, "Quantity", [](const AucItem& a) { return num(a.Quantity); }},
        {500, "Region", [](const AucItem& a) { return a.Region; }},
        {600, "Ended", [](const AucItem& a) { return num(a.Ended); }},
        {900, "PaymentMethods", [](const AucItem& a) { return num(a.PaymentMethods); }},
        {1000, "ServerNumber", [](const AucItem& a) { return num(a.ServerNumber); }},
        {1000, "PageUrl", [](const AucItem& a) { return a.PageUrl; }},
        {0, "BidTime", [](const AucItem& a) { return num(a.BidTime); }},
        {0, "BidPrice", [](const AucItem& a) { return num(a.BidPrice); }},
        {0, "BidValue", [](const AucItem& a) { return num(a.BidValue); }},
        {0, "BidMsg", [](const AucItem& a) { return a.BidMsg; }},
        {0, "PageHtml", [](const AucItem& a) { return a.PageHtml; }},
        {200, "ThumbnailData",
         [](const AucItem& a) { return a.hasThumbnail() ? "+" + *a.ThumbnailData : "-"; }},
        {300, "Label", [](const AucItem& a) { return num(a.Label); }},
        {300, "Importance", [](const AucItem& a) { return num(a.Importance); }},
        {300, "Comment", [](const AucItem& a) { return a.Comment; }},
        {300, "CommentBreak", [](const AucItem& a) { return num(a.CommentBreak); }},
        {800, "Excluded", [](const AucItem& a) { return num(a.Excluded); }},
        {400, "GroupName", [](const AucItem& a) { return a.GroupName.key(); }},
    };
    return fields;
}

struct PersonField {
    std::uint32_t since;
    const char* name;
    std::function<std::string(const Person&)> get;
};

const std::vector<PersonField>& personFields() {
    static const std::vector<PersonField> fields = {
        {0, "SellerId", [](const Person& p) { return p.SellerId(); }},
        {0, "TotalRatings", [](const Person& p) { return num(p.TotalRatings); }},
        {0, "GoodRatings", [](const Person& p) { return num(p.GoodRatings); }},
        {0, "BadRatings", [](const Person& p) { return num(p.BadRatings); }},
        {300, "IsStore", [](const Person& p) { return num(p.IsStore); }},
        {400, "AccountState", [](const Person& p) { return num(p.AccountState); }},
        {200, "PersonComment", [](const Person& p) { return p.PersonComment; }},
    };
    return fields;
}

// One line per person with each field followed by ';', in list order, so a change of order also
// counts as a difference.
std::string describePersons(const PersonList& list) {
    std::ostringstream s;
    for (const Person* p : list) {
        for (const auto& f : personFields()) s << f.get(*p) << ';';
        s << '\n';
    }
    return s.str();
}

// An empty selection leaves just "selection:", the form the schema tests expect for lists the file
// lacks.
std::string describe(const PersonList& list) {
    std::string s = describePersons(list) + "selection:";
    for (const std::string& id : list.selectedIds()) s += " " + id;
    return s + '\n';
}

std::string describeGroups(const GroupList& groups) {
    std::ostringstream s;
    for (const Group* g : groups)
        s << '[' << g->GroupName() << ' ' << g->MaxWins << ' ' << g->CountLeadingAsWon << ']';
    s << " current=" << (groups.current() ? groups.current()->GroupName() : "none");
    s << " takeIn=" << (groups.takeIn() ? groups.takeIn()->GroupName() : "none");
    return s.str();
}

std::string describeLabels(const LabelTable& labels) {
    std::ostringstream s;
    for (const LabelDef& l : labels)
        s << '[' << l.Number << ' ' << l.Colour << ' ' << l.Name << ']';
    return s.str();
}

// Every stored value of a document, in a form that shows what differs.
std::string describe(const CVeltoDoc& doc) {
    std::ostringstream s;
    // The password is printed opened, so two documents match only if protection round-trips it.
    s << "account " << doc.userId() << ' ' << doc.password() << '\n';
    for (const AucItem* a : doc.auctions()) {
        for (const auto& f : auctionFields()) s << f.name << '=' << f.get(*a) << ';';
        s << " seller resolves=" << (a->seller() != nullptr)
          << " group resolves=" << (a->group() != nullptr) << '\n';
    }
    s << "sellers\n"
      << describe(doc.sellers()) << "favourites\n"
      << describe(doc.favourites()) << "blacklist\n"
      << describe(doc.blacklist()) << "labels " << describeLabels(doc.labels()) << "\ngroups "
      << describeGroups(doc.groups()) << '\n';
    return s.str();
}

// Writes into memory instead of a file. A failure is reported, and whatever bytes were written are
// still returned.
std::string writeToString(const CVeltoDoc& doc, SecretProtector& protector) {
    std::string out;
    ArchiveWriter w(out);
    ListFileResult r = writeListFile(doc, w, protector);
    EXPECT_TRUE(r.ok) << r.detail;
    return out;
}

class ListFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sorvikan-listfile-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        fillSample(m_sample);
    }
    void TearDown() override {
        // A save test may leave the folder read-only, so owner rights come back first and
        // remove_all can delete inside it.
        fs::permissions(m_dir, fs::perms::owner_all);
        fs::remove_all(m_dir);
    }

    // A failed load leaves the document cleared with its account as it was.
    static void expectCleared(const CVeltoDoc& doc, const std::string& context) {
        EXPECT_TRUE(doc.auctions().empty()) << context;
        EXPECT_TRUE(doc.sellers().empty()) << context;
        EXPECT_TRUE(doc.favourites().empty()) << context;
        EXPECT_TRUE(doc.blacklist().empty()) << context;
        EXPECT_EQ(doc.labels(), LabelTable::defaults()) << context;
        EXPECT_EQ(describeGroups(doc.groups()),
                  "[ 0 0][__DEF_IGNORE__ 0 0] current=none takeIn=none")
            << context;
        EXPECT_EQ(doc.userId(), "keep") << context;
        EXPECT_EQ(doc.password(), "keep-pw") << context;
    }

    // Fills the document and sets a known account, so expectCleared can tell that a failed load
    // cleared the lists but kept the account.
    static void prepareForFailure(CVeltoDoc& doc) {
        fillSample(doc);
        doc.restoreAccount("keep", "keep-pw");
    }

    // Sorted so the result does not depend on directory order; a failed save must leave only the
    // old file here.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_dir;
    CVeltoDoc m_sample;
    MarkingProtector m_marking;
};

// Schemas{} holds the newest schemas, and the password goes in as the marked text the writer gets
// from MarkingProtector.
TEST_F(ListFileTest, WritesTheLayoutOfEveryRecord) {
    // The production writer and the record tables, written out independently, agree to the byte.
    std::string written = writeToString(m_sample, m_marking);
    EXPECT_EQ(written, legacy::file(m_sample, Schemas{}, "enc:" + m_sample.password()));
    // 26 bytes: the 22 of the magic with its zero, then the four of the document schema the
    // defaults name, 700.
    EXPECT_EQ(written.substr(0, 26), "!Quorvanti!-Sorvi-kan\0\xBC\x02\0\0"s);
}

// Saving clears the modified flag and stores no clear password. Loading resets login state and
// run-time fields, and links the references back to their records.
TEST_F(ListFileTest, SaveAndLoadKeepStoredFieldsOnly) {
    fs::path path = m_dir / "list.qvl";
    KeyFileSecretProtector protector(m_dir / "config");
    m_sample.setModified();
    ListFileResult saved = saveListFile(m_sample, path, protector);
    ASSERT_TRUE(saved.ok) << saved.detail;
    EXPECT_FALSE(m_sample.isModified());

    std::string bytes, error;
    ASSERT_TRUE(readWholeFile(path, bytes, error));
    // Searches for a piece of the sample's password in the raw bytes.
    EXPECT_EQ(bytes.find("pw"), std::string::npos) << "the password is stored in clear";

    CVeltoDoc loaded;
    // Login state set before the load must be reset by it.
    loaded.setLoginState(LoginPhase::LoggedIn, "old");
    ListFileResult r = loadListFile(loaded, path, &protector);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(describe(loaded), describe(m_sample));
    EXPECT_EQ(loaded.loginState(), LoginPhase::LoggedOut);
    EXPECT_EQ(loaded.loginMessage(), "");
    EXPECT_FALSE(loaded.isModified());

    const AucItem* b = loaded.findAuction("b100");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->AucItemValue, JobStatus::None);
    EXPECT_EQ(b->AucItemMsg, "");
    EXPECT_EQ(b->ThumbnailValue, JobStatus::None);
    EXPECT_EQ(b->ThumbnailMsg, "");
    EXPECT_EQ(b->PendingFilter, 0);
    EXPECT_EQ(b->HitFlag, 0);
    EXPECT_EQ(b->MarkerKind, ItemMarker::None);
    EXPECT_EQ(loaded.sellers().find("alice")->PersonInfoValue, JobStatus::None);
    // The references found their targets again.
    EXPECT_EQ(b->seller(), loaded.sellers().find("alice"));
    EXPECT_EQ(b->group(), loaded.groups().find("books"));
    EXPECT_EQ(loaded.findAuction("c300")->group(), loaded.groups().find("cds"));

    // Written again, the loaded document gives the same file (but for the password's nonce).
    EXPECT_EQ(writeToString(loaded, m_marking), writeToString(m_sample, m_marking));
}

// A document with no labels at all. Loading it over a filled document must replace every list, and
// leave the label table empty rather than at its defaults.
TEST_F(ListFileTest, EmptyListsAndNoCurrentGroup) {
    CVeltoDoc empty;
    LabelTable none;
    none.clear();
    empty.replaceLabels(none);
    std::string data = writeToString(empty, m_marking);
    // No password is stored as an empty text.
    EXPECT_EQ(data.substr(22 + 4, 3), "\0\0\0"s);

    CVeltoDoc loaded;
    fillSample(loaded);
    ASSERT_TRUE(readListFile(loaded, data, &m_marking).ok);
    EXPECT_EQ(describe(loaded), describe(empty));
    EXPECT_TRUE(loaded.labels().empty());
}

// Each range boundary is tried on both sides, 199 and 200 for instance, and every list compares
// with the sample from the schema that stores it and with defaults below.
TEST_F(ListFileTest, ReadsEveryDocumentSchema) {
    for (std::uint32_t s :
         {100u, 199u, 200u, 299u, 300u, 399u, 400u, 499u, 500u, 599u, 600u, 699u, 700u}) {
        SCOPED_TRACE("document schema " + std::to_string(s));
        Schemas schemas;
        schemas.document = s;
        std::string data = legacy::file(m_sample, schemas, "enc:" + m_sample.password());
        CVeltoDoc doc;
        ListFileResult r = readListFile(doc, data, &m_marking);
        ASSERT_TRUE(r.ok) << r.detail;

        CVeltoDoc defaults;
        EXPECT_EQ(doc.auctions().size(), 3u);
        EXPECT_EQ(doc.password(), m_sample.password());
        // Sellers as a bare list from 200, as a list record with its selection from 400.
        if (s >= 400)
            EXPECT_EQ(describe(doc.sellers()), describe(m_sample.sellers()));
        else if (s >= 200)
            EXPECT_EQ(describe(doc.sellers()),
                      describePersons(m_sample.sellers()) + "selection:\n");
        else
            EXPECT_TRUE(doc.sellers().empty());
        // Labels arrive from document schema 300, and before that the table is a new document's
        // defaults.
        EXPECT_EQ(describeLabels(doc.labels()),
                  describeLabels(s >= 300 ? m_sample.labels() : defaults.labels()));
        // Groups arrive from 400, and earlier files leave the default main and exclusion groups.
        EXPECT_EQ(describeGroups(doc.groups()),
                  describeGroups(s >= 400 ? m_sample.groups() : defaults.groups()));
        // Favourites and the blacklist arrive from 600. Before that they are empty with an empty
        // selection.
        EXPECT_EQ(describe(doc.favourites()),
                  s >= 600 ? describe(m_sample.favourites()) : "selection:\n");
        EXPECT_EQ(describe(doc.blacklist()),
                  s >= 600 ? describe(m_sample.blacklist()) : "selection:\n");
        // Auctions of groups the file does not have fall back to the main group.
        EXPECT_EQ(doc.findAuction("b100")->GroupName.key(), s >= 400 ? "books" : "");

        // Every byte is needed, the ignored pairs of 400-699 included.
        for (std::size_t n = 0; n < data.size(); ++n) {
            // n stays below data.size(), so every proper prefix, the empty one included, must be a
            // format error. Together with the full file loading, this shows each byte is read.
            CVeltoDoc cut;
            prepareForFailure(cut);
            ListFileResult broken =
                readListFile(cut, std::string_view(data).substr(0, n), &m_marking);
            ASSERT_FALSE(broken.ok) << "cut at " << n;
            ASSERT_EQ(broken.textId, TextId::UnexpectedFileFormat);
            // A full check of the cleared document on every cut would be slow, so it runs for
            // every 97th cut and for the last one, one byte short.
            if (n % 97 == 0 || n + 1 == data.size())
                expectCleared(cut, "cut at " + std::to_string(n));
        }
    }
}

// At item schema 499, for example, StartPrice (since 500) must come back at its default while
// GroupName (since 400) comes back as books.
TEST_F(ListFileTest, ReadsEveryAuctionSchema) {
    CVeltoDoc defaults;
    // A new auction with b100's ID and seller, giving the default of every other field.
    auto fresh = defaults.createAuction({"b100", 0, "", "alice"});
    const AucItem& sample = *m_sample.findAuction("b100");
    for (std::uint32_t v : {0u, 199u, 200u, 299u, 300u, 399u, 400u, 499u, 500u, 599u, 600u, 699u,
                            700u, 799u, 800u, 899u, 900u, 999u, 1000u}) {
        Schemas schemas;
        schemas.auction = v;
        CVeltoDoc doc;
        // Empty stored password and no protector: these cases involve no password step.
        ListFileResult r = readListFile(doc, legacy::file(m_sample, schemas, ""), nullptr);
        ASSERT_TRUE(r.ok) << v << ": " << r.detail;
        const AucItem* read = doc.findAuction("b100");
        ASSERT_NE(read, nullptr);
        for (const auto& f : auctionFields()) {
            EXPECT_EQ(f.get(*read), f.get(f.since <= v ? sample : *fresh))
                << f.name << " at item schema " << v;
        }
    }
}

TEST_F(ListFileTest, ReadsEveryNestedSchema) {
    CVeltoDoc defaults;
    // A new person with alice's ID only, giving the default of every other field.
    Person fresh("alice");
    const Person& alice = *m_sample.sellers().find("alice");
    for (std::uint32_t v : {0u, 199u, 200u, 299u, 300u, 399u, 400u}) {
        Schemas schemas;
        schemas.person = v;
        CVeltoDoc doc;
        ASSERT_TRUE(readListFile(doc, legacy::file(m_sample, schemas, ""), nullptr).ok) << v;
        const Person* read = doc.sellers().find("alice");
        ASSERT_NE(read, nullptr);
        for (const auto& f : personFields())
            EXPECT_EQ(f.get(*read), f.get(f.since <= v ? alice : fresh))
                << f.name << " at person schema " << v;
    }
    // Below list schema 200 no selection is written, so selections come back empty, while the
    // lists themselves stay whole.
    for (std::uint32_t v : {0u, 199u, 200u}) {
        Schemas schemas;
        schemas.personList = v;
        CVeltoDoc doc;
        ASSERT_TRUE(readListFile(doc, legacy::file(m_sample, schemas, ""), nullptr).ok) << v;
        EXPECT_EQ(doc.sellers().selectedIds(),
                  v >= 200 ? std::vector<std::string>{"bob"} : std::vector<std::string>{});
        EXPECT_EQ(doc.favourites().selectedIds().size(), v >= 200 ? 2u : 0u);
        EXPECT_EQ(doc.blacklist().size(), 1u);
    }
    // MaxWins arrives from group schema 200 and CountLeadingAsWon from 300, while the current
    // group, and takeIn with it, arrives only from list schema 201. The main and exclusion groups
    // always come ahead of the file's own.
    struct GroupCase {
        std::uint32_t list, group;
        const char* expected;
    } groupCases[] = {
        {300, 0, "[ 0 0][__DEF_IGNORE__ 0 0][books 0 0][cds 0 0] current=books takeIn=books"},
        {300, 199, "[ 0 0][__DEF_IGNORE__ 0 0][books 0 0][cds 0 0] current=books takeIn=books"},
        {300, 200, "[ 0 0][__DEF_IGNORE__ 0 0][books 2 0][cds 5 0] current=books takeIn=books"},
        {300, 299, "[ 0 0][__DEF_IGNORE__ 0 0][books 2 0][cds 5 0] current=books takeIn=books"},
        {201, 300, "[ 0 0][__DEF_IGNORE__ 0 0][books 2 1][cds 5 0] current=books takeIn=books"},
        {200, 300, "[ 0 0][__DEF_IGNORE__ 0 0][books 2 1][cds 5 0] current=none takeIn=none"},
        {0, 300, "[ 0 0][__DEF_IGNORE__ 0 0][books 2 1][cds 5 0] current=none takeIn=none"},
    };
    for (const auto& c : groupCases) {
        Schemas schemas;
        schemas.groupList = c.list;
        schemas.group = c.group;
        CVeltoDoc doc;
        ASSERT_TRUE(readListFile(doc, legacy::file(m_sample, schemas, ""), nullptr).ok);
        EXPECT_EQ(describeGroups(doc.groups()), c.expected) << c.list << "/" << c.group;
    }
    Schemas anyLabelSchema;
    // The label table's schema number is written but never limits the read; even the largest value
    // loads.
    anyLabelSchema.labelTable = 0xFFFFFFFF;
    CVeltoDoc doc;
    ASSERT_TRUE(readListFile(doc, legacy::file(m_sample, anyLabelSchema, ""), nullptr).ok);
    EXPECT_EQ(doc.labels(), m_sample.labels());
}

// The file's empty-named group gives its limits to the main group instead of adding a second one,
// and the exclusion group stays. A current name with no matching group leaves no current group.
TEST_F(ListFileTest, GroupsMergeByName) {
    // A file with limits on the main group, a group of its own and a current group it lacks.
    std::string data;
    ArchiveWriter w(data);
    legacy::head(w, 700, "", "");
    w.u32(0);                                     // auctions
    legacy::personList(w, {}, {}, Schemas{});     // sellers
    w.u32(100), w.u32(0);                         // labels
    w.u32(300), w.u32(2);                         // groups
    w.u32(300), w.str(""), w.i32(4), w.i16(1);    //   main, with limits
    w.u32(300), w.str("zz"), w.i32(1), w.i16(0);  //   another
    w.u32(1), w.str("missing");                   //   current: a name not there
    legacy::personList(w, {}, {}, Schemas{});
    legacy::personList(w, {}, {}, Schemas{});
    CVeltoDoc doc;
    ASSERT_TRUE(readListFile(doc, data, nullptr).ok);
    EXPECT_EQ(describeGroups(doc.groups()),
              "[ 4 1][__DEF_IGNORE__ 0 0][zz 1 0] current=none takeIn=none");
}

// Two auctions and two sellers share a key, and the reader keeps the first of each. Favourites are
// a separate list and keep their own first, p2. The dropped auction must also not stay among the
// seller's referrers.
TEST_F(ListFileTest, RepeatedKeysKeepTheFirstRecord) {
    auto first = m_sample.createAuction({"dup", 0, "first", "sam"});
    auto second = m_sample.createAuction({"dup", 0, "second", "sam"});
    Person p1("sam"), p2("sam");
    p1.PersonComment = "first";
    p2.PersonComment = "second";
    std::string data;
    ArchiveWriter w(data);
    legacy::head(w, 700, "", "");
    // Written directly at schema 1000, since a document could not hold both auctions.
    legacy::auctions(w, {first.get(), second.get()}, 1000);
    legacy::personList(w, {&p1, &p2}, {"sam"}, Schemas{});
    legacy::labels(w, m_sample.labels(), Schemas{});
    legacy::groups(w, m_sample.groups(), Schemas{});
    legacy::personList(w, {&p2, &p1}, {}, Schemas{});
    legacy::personList(w, {}, {}, Schemas{});
    CVeltoDoc doc;
    ListFileResult r = readListFile(doc, data, nullptr);
    ASSERT_TRUE(r.ok) << r.detail;
    ASSERT_EQ(doc.auctions().size(), 1u);
    EXPECT_EQ(doc.findAuction("dup")->Title, "first");
    ASSERT_EQ(doc.sellers().size(), 1u);
    EXPECT_EQ(doc.sellers().find("sam")->PersonComment, "first");
    EXPECT_EQ(doc.sellers().selectedIds(), std::vector<std::string>{"sam"});
    EXPECT_EQ(doc.favourites().find("sam")->PersonComment, "second");
    // Only the auction kept refers to the seller.
    EXPECT_EQ(doc.sellers().find("sam")->referrers(),
              std::vector<AucItem*>{doc.findAuction("dup")});
}

TEST_F(ListFileTest, BadMagicAndNewerSchemasAreRefused) {
    // newer raises a schema before the file is written, and damage edits the finished bytes;
    // either may be empty.
    struct Case {
        const char* name;
        std::function<void(Schemas&)> newer;
        std::function<void(std::string&)> damage;
    } cases[] = {
        {"magic", {}, [](std::string& d) { d[0] = '?'; }},
        {"magic without zero", {}, [](std::string& d) { d[21] = '!'; }},
        {"empty", {}, [](std::string& d) { d.clear(); }},
        {"magic only", {}, [](std::string& d) { d.resize(21); }},
        {"document", [](Schemas& s) { s.document = 701; }, {}},
        {"auction", [](Schemas& s) { s.auction = 1001; }, {}},
        {"person list", [](Schemas& s) { s.personList = 201; }, {}},
        {"person", [](Schemas& s) { s.person = 401; }, {}},
        {"group list", [](Schemas& s) { s.groupList = 301; }, {}},
        {"group", [](Schemas& s) { s.group = 301; }, {}},
    };
    for (const auto& c : cases) {
        Schemas schemas;
        if (c.newer) c.newer(schemas);
        std::string data = legacy::file(m_sample, schemas, "");
        if (c.damage) c.damage(data);
        CVeltoDoc doc;
        prepareForFailure(doc);
        ListFileResult r = readListFile(doc, data, nullptr);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.textId, TextId::UnexpectedFileFormat) << c.name;
        expectCleared(doc, c.name);
    }
}

// Each crafted length or count lies far beyond the data. The read must refuse it with a format
// error and clear the document, whatever size it names.
TEST_F(ListFileTest, CraftedLengthsAndCountsFailAtOnce) {
    // The 64 zero bytes after the body mean the field after the crafted count is still there to
    // read, and the count alone exceeds what remains.
    auto build = [](std::uint32_t schema, const std::function<void(ArchiveWriter&)>& body) {
        std::string data;
        ArchiveWriter w(data);
        legacy::head(w, schema, "", "");
        body(w);
        data.append(64, '\0');
        return data;
    };
    std::string picture = legacy::file(m_sample, Schemas{}, "");
    std::size_t at = picture.find("\x89PIC");
    ASSERT_NE(at, std::string::npos);
    // at - 4 is the u32 size that legacy::auction writes just before the picture bytes.
    picture.replace(at - 4, 4, "\xF0\xFF\xFF\xFF");

    // The sellers, selection, labels and groups cases pass the records before the crafted count
    // with zero entries.
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"user ID of 4 GB",
         "!Quorvanti!-Sorvi-kan\0\xBC\x02\0\0\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s + std::string(64, 'a')},
        {"UTF-16 password of 4 G units",
         "!Quorvanti!-Sorvi-kan\0\xBC\x02\0\0\0\xFF\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s +
             std::string(64, 'a')},
        {"auctions", build(700, [](ArchiveWriter& w) { w.u32(0xFFFFFFFF); })},
        {"picture", picture},
        {"sellers", build(700, [](ArchiveWriter& w) { w.u32(0), w.u32(200), w.u32(0x7FFFFFFF); })},
        {"bare sellers", build(300, [](ArchiveWriter& w) { w.u32(0), w.u32(0xFFFFFFFF); })},
        {"selection",
         build(700, [](ArchiveWriter& w) { w.u32(0), w.u32(200), w.u32(0), w.u32(0xFFFFFFF0); })},
        {"labels",
         build(300, [](ArchiveWriter& w) { w.u32(0), w.u32(0), w.u32(100), w.u32(0x10000000); })},
        {"groups", build(700,
                         [](ArchiveWriter& w) {
                             // No auctions, a seller list record with no persons and no selection,
                             // labels at schema 100 with none, then a group list at 300 with a
                             // count beyond the data.
                             w.u32(0), w.u32(200), w.u32(0), w.u32(0), w.u32(100), w.u32(0),
                                 w.u32(300), w.u32(0xFFFFFFFF);
                         })},
    };
    for (const auto& c : cases) {
        CVeltoDoc doc;
        prepareForFailure(doc);
        ListFileResult r = readListFile(doc, c.data, nullptr);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.textId, TextId::UnexpectedFileFormat) << c.name;
        expectCleared(doc, c.name);
    }
}

// Plain text from older writers and an empty text come back as stored. Text protected under
// another key is kept as stored and flagged.
TEST_F(ListFileTest, PasswordsOfOlderWritersAndOtherKeys) {
    KeyFileSecretProtector mine(m_dir / "mine");
    KeyFileSecretProtector theirs(m_dir / "theirs");
    std::string foreign = *theirs.protect("their secret");
    for (std::string stored : {std::string("hunter2"), foreign, std::string("")}) {
        CVeltoDoc doc;
        ASSERT_TRUE(readListFile(doc, legacy::file(m_sample, Schemas{}, stored), &mine).ok);
        EXPECT_EQ(doc.password(), stored);
        // Only a protected text this machine cannot open is marked: it must never be sent.
        EXPECT_EQ(doc.passwordUnreadable(), stored == foreign);
    }
    CVeltoDoc doc;
    ASSERT_TRUE(
        readListFile(doc, legacy::file(m_sample, Schemas{}, *mine.protect("mine")), &mine).ok);
    EXPECT_EQ(doc.password(), "mine");

    // Saved here, a password this machine cannot open goes back unchanged, so the machine
    // that protected it still can.
    CVeltoDoc other;
    ASSERT_TRUE(readListFile(other, legacy::file(m_sample, Schemas{}, foreign), &mine).ok);
    fs::path path = m_dir / "foreign.qvl";
    ASSERT_TRUE(saveListFile(other, path, mine).ok);
    CVeltoDoc back;
    ASSERT_TRUE(loadListFile(back, path, &theirs).ok);
    EXPECT_EQ(back.password(), "their secret");
}

TEST_F(ListFileTest, BidStatusesOfNewerAndInterruptedProgramsLoadInert) {
    // 42: a status a newer program knows and this one does not; 1: a bid cut off with its
    // program; 6: stopped by the user.
    const std::pair<int, BidStatus> cases[] = {{42, static_cast<BidStatus>(42)},
                                               {1, BidStatus::OutcomeUnknown},
                                               {6, BidStatus::Stopped},
                                               {3, BidStatus::Failed}};
    // Each stored status goes through a full write and read. Of the four, only 3, which loads as
    // Failed, may fire.
    for (const auto& [stored, loaded] : cases) {
        AucItem* b = m_sample.findAuction("b100");
        b->BidValue = static_cast<BidStatus>(stored);
        CVeltoDoc doc;
        ASSERT_TRUE(readListFile(doc, writeToString(m_sample, m_marking), &m_marking).ok);
        EXPECT_EQ(doc.findAuction("b100")->BidValue, loaded) << stored;
        EXPECT_EQ(bidMayFire(loaded), stored == 3) << stored;
    }
}

// A page text of 700 KiB and a picture of 300 KiB; records that large must load from the file, and
// cuts of it must still fail cleanly.
TEST_F(ListFileTest, LargeRecordsReadThroughTheFile) {
    AucItem* b = m_sample.findAuction("b100");
    b->PageHtml = std::string(700 * 1024, 'h');
    b->ThumbnailData = std::string(300 * 1024, 'j');
    fs::path path = m_dir / "large.qvl";
    ASSERT_TRUE(saveListFile(m_sample, path, m_marking).ok);
    CVeltoDoc loaded;
    ListFileResult r = loadListFile(loaded, path, &m_marking);
    ASSERT_TRUE(r.ok) << r.detail;
    EXPECT_EQ(describe(loaded), describe(m_sample));

    std::string bytes, error;
    ASSERT_TRUE(readWholeFile(path, bytes, error));
    fs::path cut = m_dir / "cut.qvl";
    // Cuts step by one within 64 bytes of either end and by 4099 elsewhere, so n runs 0 to 64 one
    // by one, then 4163, 8262 and on, and again byte by byte near the end.
    for (std::size_t n = 0; n < bytes.size(); n += n < 64 || n + 64 > bytes.size() ? 1 : 4099) {
        // trunc rewrites the cut file from scratch for each length.
        std::ofstream(cut, std::ios::binary | std::ios::trunc) << bytes.substr(0, n);
        CVeltoDoc doc;
        prepareForFailure(doc);
        ListFileResult broken = loadListFile(doc, cut, &m_marking);
        ASSERT_FALSE(broken.ok) << "cut at " << n;
        ASSERT_EQ(broken.textId, TextId::UnexpectedFileFormat) << "cut at " << n;
    }
}

// A missing path, a folder and a FIFO are open failures, not format errors; the document is still
// cleared with its account kept.
TEST_F(ListFileTest, LoadFailuresOfTheFileItself) {
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);
    for (fs::path path : {m_dir / "missing.qvl", m_dir, m_dir / "pipe"}) {
        CVeltoDoc doc;
        prepareForFailure(doc);
        ListFileResult r = loadListFile(doc, path, nullptr);
        EXPECT_FALSE(r.ok) << path;
        EXPECT_EQ(r.textId, TextId::CannotOpenDocument) << path;
        EXPECT_FALSE(r.detail.empty());
        expectCleared(doc, path.string());
    }
}

TEST_F(ListFileTest, FailedSaveKeepsThePreviousFile) {
    fs::path path = m_dir / "list.qvl";
    CVeltoDoc old;
    ASSERT_TRUE(saveListFile(old, path, m_marking).ok);
    std::string before, error;
    ASSERT_TRUE(readWholeFile(path, before, error));
    // A 2 MiB page text makes the new file far larger than the 64 KiB size limit of the disk-full
    // case.
    m_sample.findAuction("b100")->PageHtml = std::string(2 * 1024 * 1024, 'h');

    // arrange returns false when the failure cannot be set up here; restore runs either way.
    struct Case {
        const char* name;
        std::function<bool()> arrange;  // false: not possible here
        std::function<void()> restore;
    } cases[] = {
        {"password cannot be protected", [&] { return m_marking.failing = true; },
         [&] { m_marking.failing = false; }},
        {"disk full half way",
         [&] {
             // The write fails with EFBIG once the file passes the limit, as on a full disk.
             ::signal(SIGXFSZ, SIG_IGN);
             // With SIGXFSZ ignored, POSIX has a write past RLIMIT_FSIZE return EFBIG instead of
             // ending the process.
             rlimit limit{64 * 1024, RLIM_INFINITY};
             return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
         },
         [&] {
             // Lifts the limit again, so later writes in the run are unaffected.
             rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
             ::setrlimit(RLIMIT_FSIZE, &limit);
             ::signal(SIGXFSZ, SIG_DFL);
         }},
        {"folder not writable",
         [&] {
             // The owner keeps listing rights but may not create files, so nothing new can be made
             // in the folder.
             fs::permissions(m_dir, fs::perms::owner_read | fs::perms::owner_exec);
             return ::access(m_dir.c_str(), W_OK) != 0;  // root writes anyway
         },
         [&] { fs::permissions(m_dir, fs::perms::owner_all); }},
    };
    for (const auto& c : cases) {
        if (!c.arrange()) {
            c.restore();
            continue;
        }
        ListFileResult r = saveListFile(m_sample, path, m_marking);
        // restore runs before any assertion, so a failed check cannot return early and leave the
        // limit or the mode in place.
        c.restore();
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.textId, TextId::CannotSaveDocument) << c.name;
        std::string after;
        ASSERT_TRUE(readWholeFile(path, after, error));
        EXPECT_EQ(after, before) << c.name;
        // Only the old file remains, so the failed save left no other file in the folder.
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"list.qvl"}) << c.name;
    }
    // Saving into a folder that does not exist fails and does not create the folder.
    ListFileResult missingFolder = saveListFile(m_sample, m_dir / "no" / "list.qvl", m_marking);
    EXPECT_FALSE(missingFolder.ok);
    EXPECT_EQ(missingFolder.textId, TextId::CannotSaveDocument);
    EXPECT_FALSE(fs::exists(m_dir / "no"));
}

}  // namespace
}  // namespace sorvikan::core

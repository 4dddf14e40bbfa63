/*
 * Tests AuctionFilter together with the pieces built on it: HistoryComboBox, SearchInsideForm and
 * searchAuctions. Each filter case starts from a fresh ItemFixture whose auction passes every
 * criterion, changes one filter setting and at most one item field, and asks excludes(). Further
 * tests cover three areas. The first is how a filter saves to and loads from MemorySettings under
 * its section name. The second is how the history box folds, trims and persists its entries. The
 * third is how the search form refuses empty keywords and keeps its state once it goes out of
 * scope, and how a search sets and clears HitFlag and stops when its progress says so. Japanese
 * text is held as CP932 through _sj and sj().
 */
#include "tools/auction_filter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../support/cp932_text.h"
#include "core/auc_item.h"
#include "core/cp932.h"
#include "core/cp932_literal.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "tools/document_search.h"
#include "tools/history_combo_box.h"
#include "tools/search_inside_form.h"

namespace sorvikan::tools {
namespace {

using namespace core::literals;
using Values = core::MemorySettings::Values;

using test::sj;

// An auction that passes every criterion unless a case changes it.
struct ItemFixture {
    // The document owns the blacklist handed to excludes(). The auction's title contains カメラ but
    // not the lens word that appears only in the page, which the keyword cases depend on.
    core::CVeltoDoc doc;
    std::unique_ptr<core::AucItem> item =
        doc.createAuction({"x1", 0, sj("デジタルカメラ 本体"_sj), "seller"});
    // A CurrentPrice of 1000 is the value the price bounds are tried against at 999, 1000 and
    // 1001. kPayJapanNet is the only payment bit, so HowToPay must share it.
    ItemFixture() {
        item->CurrentPrice = 1000;
        item->PaymentMethods = kPayJapanNet;
        item->PageHtml = sj("<html>レンズ付き</html>"_sj);
        // bad_seller is on the list, but the item's seller stays "seller" until a case sets its
        // key.
        doc.addToList(core::PersonListKind::Blacklist, "bad_seller");
    }
};

TEST(AuctionFilter, FullTestCriteriaAndBounds) {
    struct Case {
        const char* name;
        void (*filter)(AuctionFilter&);
        void (*item)(core::AucItem&);
        bool excluded;
    };
    // Both price bounds are inclusive. PriceTo 0 means no upper bound, and a negative PriceFrom
    // counts as unset. HowToPay excludes only when the item shares no bit with the mask. The word
    // "or" on its own forms no group, so it excludes nothing.
    const Case cases[] = {
        {"nothing set", [](AuctionFilter&) {}, [](core::AucItem&) {}, false},
        {"reserve", [](AuctionFilter& f) { f.setExcludeMinPrice(true); },
         [](core::AucItem& i) { i.HasReserve = 1; }, true},
        {"no reserve", [](AuctionFilter& f) { f.setExcludeMinPrice(true); }, [](core::AucItem&) {},
         false},
        {"store", [](AuctionFilter& f) { f.setExcludeStore(true); },
         [](core::AucItem& i) { i.IsStore = 1; }, true},
        {"price equal to from", [](AuctionFilter& f) { f.setPriceFrom(1000); },
         [](core::AucItem&) {}, false},
        {"price below from", [](AuctionFilter& f) { f.setPriceFrom(1001); }, [](core::AucItem&) {},
         true},
        {"price equal to to", [](AuctionFilter& f) { f.setPriceTo(1000); }, [](core::AucItem&) {},
         false},
        {"price above to", [](AuctionFilter& f) { f.setPriceTo(999); }, [](core::AucItem&) {},
         true},
        {"to 0 is no bound", [](AuctionFilter& f) { f.setPriceTo(0); },
         [](core::AucItem& i) { i.CurrentPrice = 99999999; }, false},
        {"negative from is none", [](AuctionFilter& f) { f.setPriceFrom(-5); },
         [](core::AucItem& i) { i.CurrentPrice = 0; }, false},
        {"one common payment bit",
         [](AuctionFilter& f) { f.setHowToPay(kPayEBank | kPayJapanNet); }, [](core::AucItem&) {},
         false},
        {"no common payment bit", [](AuctionFilter& f) { f.setHowToPay(kPayMizuho); },
         [](core::AucItem&) {}, true},
        {"blacklisted seller", [](AuctionFilter& f) { f.setBlacklist(true); },
         [](core::AucItem& i) { i.SellerId.setKey("bad_seller"); }, true},
        {"blacklist off", [](AuctionFilter&) {},
         [](core::AucItem& i) { i.SellerId.setKey("bad_seller"); }, false},
        // Keywords read the page, or the title when asked.
        {"include on the page", [](AuctionFilter& f) { f.parseInclude("れんず"_sj); },
         [](core::AucItem&) {}, false},
        {"include only in the title", [](AuctionFilter& f) { f.parseInclude("かめら"_sj); },
         [](core::AucItem&) {}, true},
        {"include in the title, title only",
         [](AuctionFilter& f) {
             // Include words are matched against the page unless TitleOnly is set. The hiragana
             // かめら matches the katakana title, and れんず matches the page's katakana, so matching
             // treats the two kana alike. An empty page fails any include.
             f.parseInclude("かめら"_sj);
             f.setTitleOnly(true);
         },
         [](core::AucItem&) {}, false},
        {"exclude matches", [](AuctionFilter& f) { f.parseExclude("html"); }, [](core::AucItem&) {},
         true},
        {"exclude without groups", [](AuctionFilter& f) { f.parseExclude("or"); },
         [](core::AucItem&) {}, false},
        {"empty page fails an include", [](AuctionFilter& f) { f.parseInclude("x"); },
         [](core::AucItem& i) { i.PageHtml.clear(); }, true},
    };
    // A fresh fixture and filter for each case keep one case's settings from leaking into the
    // next.
    for (const Case& c : cases) {
        ItemFixture fixture;
        AuctionFilter filter;
        c.filter(filter);
        c.item(*fixture.item);
        // The blacklist is passed by pointer; the next test shows what happens when it is null.
        EXPECT_EQ(filter.excludes(*fixture.item, &fixture.doc.blacklist()), c.excluded) << c.name;
    }
}

// With a null blacklist the Blacklist setting has nothing to check, so a seller on the list is not
// excluded.
TEST(AuctionFilter, BlacklistNeedsTheCollection) {
    ItemFixture fixture;
    fixture.item->SellerId.setKey("bad_seller");
    AuctionFilter filter;
    filter.setBlacklist(true);
    EXPECT_TRUE(filter.excludes(*fixture.item, &fixture.doc.blacklist()));
    EXPECT_FALSE(filter.excludes(*fixture.item, nullptr));
}

// Any setting that differs from the default makes the filter non-empty, even TitleOnly alone.
// failsKeywords looks only at the keyword groups: the exclude "a" rejects "cat", passes "dog", and
// the price bound plays no part.
TEST(AuctionFilter, EmptinessAndKeywordsAlone) {
    AuctionFilter filter;
    EXPECT_TRUE(filter.isEmpty());
    EXPECT_FALSE(filter.failsKeywords(""));
    filter.setTitleOnly(true);
    EXPECT_FALSE(filter.isEmpty());
    filter.setTitleOnly(false);
    filter.parseExclude("a");
    EXPECT_FALSE(filter.isEmpty());
    EXPECT_TRUE(filter.failsKeywords("cat"));
    filter.setPriceTo(5);  // not a keyword: failsKeywords ignores it
    EXPECT_FALSE(filter.failsKeywords("dog"));
}

TEST(AuctionFilter, SavesItsSectionInTheSettingsLayout) {
    // The string names the settings section, and every key below is written under it.
    AuctionFilter filter("DlgTakeInWizFilter/Filter");
    filter.setExcludeStore(true);
    filter.setPriceFrom(500);
    filter.setHowToPay(0x06);
    filter.parseInclude(sj("なす or にんじん 野菜"_sj));
    core::MemorySettings settings;
    // Left over from a longer list: not removed, but the counts bound what is read.
    settings.setString("DlgTakeInWizFilter/Filter/IncKeyword/Keyword003", "Word001", "stale");
    // save rewrites each group section it writes, so the stray Word009 in Keyword001 is gone
    // afterwards. Keyword003 lies beyond the two groups written and is left as it was.
    settings.setString("DlgTakeInWizFilter/Filter/IncKeyword/Keyword001", "Word009", "stale");
    // Spaces separate groups and "or" joins words within a group, so "なす or にんじん 野菜" becomes two
    // groups, the first holding two words.
    filter.save(settings);

    const std::string s = "DlgTakeInWizFilter/Filter";
    // This is the whole store: booleans are written as 0 or 1, HowToPay as the decimal 6, and
    // ExcKeyword is written with zero groups even though nothing was set.
    const Values expected{
        {{s, "Blacklist"}, "0"},
        {{s, "ExcludeMinPrice"}, "0"},
        {{s, "ExcludeStore"}, "1"},
        {{s, "HowToPay"}, "6"},
        {{s, "PriceFrom"}, "500"},
        {{s, "PriceTo"}, "0"},
        {{s, "TitleOnly"}, "0"},
        {{s + "/ExcKeyword", "NumKeywords"}, "0"},
        {{s + "/IncKeyword", "NumKeywords"}, "2"},
        {{s + "/IncKeyword/Keyword001", "NumWords"}, "2"},
        {{s + "/IncKeyword/Keyword001", "Word001"}, sj("なす"_sj)},
        {{s + "/IncKeyword/Keyword001", "Word002"}, sj("にんじん"_sj)},
        {{s + "/IncKeyword/Keyword002", "NumWords"}, "1"},
        {{s + "/IncKeyword/Keyword002", "Word001"}, sj("野菜"_sj)},
        {{s + "/IncKeyword/Keyword003", "Word001"}, "stale"},
    };
    EXPECT_EQ(settings.values(), expected);

    AuctionFilter loaded("DlgTakeInWizFilter/Filter");
    loaded.load(settings);
    EXPECT_TRUE(loaded.ExcludeStore());
    EXPECT_EQ(loaded.PriceFrom(), 500);
    EXPECT_EQ(loaded.HowToPay(), 0x06);
    // includeText rebuilds the text from the groups, joining words with " or " and groups with a
    // space, which reproduces the original.
    EXPECT_EQ(loaded.includeText(), sj("なす or にんじん 野菜"_sj));
    EXPECT_FALSE(loaded.exclude().isSet());
}

TEST(AuctionFilter, LoadingKeepsDefaultsSkipsEmptyWordsAndAppends) {
    core::MemorySettings settings;
    const std::string s = "F";
    // Any non-zero value loads as true, so 7 turns the blacklist on.
    settings.setInt(s, "Blacklist", 7);        // any non-zero is on
    settings.setString(s, "PriceTo", "lots");  // malformed: the current value stays
    settings.setInt(s + "/IncKeyword", "NumKeywords", 3);
    settings.setInt(s + "/IncKeyword/Keyword001", "NumWords", 2);
    // Keyword001 claims two words, but only Word002 exists, so only "b" is read. Keyword002's only
    // word is missing, so it adds no group.
    settings.setString(s + "/IncKeyword/Keyword001", "Word002", "b");  // Word001 missing
    settings.setInt(s + "/IncKeyword/Keyword002", "NumWords", 1);      // its word missing
    settings.setInt(s + "/IncKeyword/Keyword003", "NumWords", 1);
    settings.setString(s + "/IncKeyword/Keyword003", "Word001", "c");

    AuctionFilter filter(s);
    filter.setPriceTo(300);
    filter.parseInclude("a");
    // Loaded groups are appended after the "a" already parsed, giving "a b c". A value that cannot
    // be read, such as PriceTo "lots", leaves the current 300 in place.
    filter.load(settings);
    EXPECT_TRUE(filter.Blacklist());
    EXPECT_EQ(filter.PriceTo(), 300);
    EXPECT_EQ(filter.includeText(), "a b c");

    // Without a section nothing is read or written.
    AuctionFilter unnamed;
    // A filter without a section neither writes nor reads, so the store keeps its eight keys and
    // Blacklist stays off.
    unnamed.setExcludeStore(true);
    unnamed.save(settings);
    unnamed.load(settings);
    EXPECT_FALSE(unnamed.Blacklist());
    EXPECT_EQ(settings.values().size(), 8u);
}

// By default, entries that are equal ignoring case collapse into one, and the newest spelling
// moves to the front. An empty text is kept as an entry of its own.
TEST(HistoryComboBox, AddKeepsOneEntryPerTextNewestFirst) {
    HistoryComboBox box("DlgSearchInside/IncKeywords");
    box.add("Nikon");
    box.add("Canon");
    box.add("NIKON");
    EXPECT_EQ(box.entries(), (std::vector<std::string>{"NIKON", "Canon"}));
    box.add("");
    EXPECT_EQ(box.entries().front(), "");

    // The third argument turns case folding off, so "Nikon" and "NIKON" both stay.
    HistoryComboBox exact("X", 30, false);
    exact.add("Nikon");
    exact.add("NIKON");
    EXPECT_EQ(exact.entries().size(), 2u);
    // Full-width letters differ in case too, but never from their half-width forms.
    box.add(sj("ＡＢＣ"_sj));
    box.add(sj("ａｂｃ"_sj));
    box.add("abc");
    EXPECT_EQ(box.entries().size(), 5u);
}

// The second argument of the constructor is the maximum entry count, which defaults to 30 here.
TEST(HistoryComboBox, SavesLoadsAndTrims) {
    core::MemorySettings settings;
    HistoryComboBox box("Owner");
    for (int i = 1; i <= 30; ++i) box.add("t" + std::to_string(i));
    box.setEditText("new");
    // save with true first adds the edit text as the newest entry, which pushes t1 past the
    // 30-entry limit. It then writes Item001 onward from the newest and returns the edit text.
    EXPECT_EQ(box.save(settings, true), "new");
    EXPECT_EQ(box.entries().size(), 30u);
    EXPECT_EQ(box.entries().front(), "new");
    EXPECT_EQ(box.entries().back(), "t2");  // the oldest went
    EXPECT_EQ(settings.getInt("Owner/HistoryComboBox", "NumItems", 0), 30);
    EXPECT_EQ(settings.getString("Owner/HistoryComboBox", "Item001", ""), "new");
    EXPECT_EQ(settings.getString("Owner/HistoryComboBox", "Item030", ""), "t2");

    // Empty entries are skipped, the list is cut to the maximum, an equal entry is selected.
    settings.setString("Owner/HistoryComboBox", "Item002", "");
    // Blanking Item002, which held t30, makes load skip it, and a maximum of 3 cuts the list to
    // new, t29, t28. With false the edit text t29 is kept and selects its equal entry at index 1.
    HistoryComboBox small("Owner", 3);
    small.setEditText("t29");
    small.load(settings, false);
    EXPECT_EQ(small.entries(), (std::vector<std::string>{"new", "t29", "t28"}));
    EXPECT_EQ(small.editText(), "t29");
    EXPECT_EQ(small.selected(), 1u);
    HistoryComboBox shown("Owner", 3);
    // With true, load replaces the edit text with the first entry and selects it.
    shown.load(settings, true);
    EXPECT_EQ(shown.editText(), "new");
    EXPECT_EQ(shown.selected(), 0u);

    // Clearing rewrites the section with no entries; what is typed stays.
    shown.clear();
    // clear empties only the entries. Saving then writes NumItems 0 and leaves no Item keys
    // behind.
    shown.save(settings, false);
    EXPECT_EQ(shown.editText(), "new");
    EXPECT_EQ(settings.getInt("Owner/HistoryComboBox", "NumItems", -1), 0);
    EXPECT_EQ(settings.getString("Owner/HistoryComboBox", "Item001", "gone"), "gone");
}

TEST(SearchInsideForm, RefusesTwoEmptyBoxesAndStoresOnEveryClose) {
    core::MemorySettings settings;
    {
        SearchInsideForm form(settings);
        // With nothing stored yet, a new form starts with title only on.
        EXPECT_TRUE(form.titleOnly());
        EXPECT_EQ(form.includeBox().editText(), "");
        // Both boxes are empty, so commit returns the refusal text that asks for at least one
        // keyword. With an exclude text, commit returns nothing and applies the title-only flag to
        // the filter.
        auto refusal = form.commit("", "", true);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(*refusal, "少なくともひとつ、キーワードを指定してください。"_sj);
        EXPECT_FALSE(form.commit("", "junk", false));
        EXPECT_FALSE(form.filter().TitleOnly());
        EXPECT_EQ(form.includeBox().entries(), (std::vector<std::string>{""}));
    }
    // Closed with Cancel: the filter is stored as it was, and shown next time.
    {
        SearchInsideForm form(settings);
        // A new form reads what the previous one stored: title only off, and "junk" as the edit
        // text, selected at index 0 of the exclude history.
        EXPECT_FALSE(form.titleOnly());
        EXPECT_EQ(form.excludeBox().editText(), "junk");
        EXPECT_EQ(form.excludeBox().selected(), 0u);
    }
    SearchInsideForm form(settings);
    EXPECT_EQ(form.excludeBox().editText(), "junk");
    // The empty exclude history is written to the store straight away, without waiting for the
    // form to close.
    form.clearHistories();
    EXPECT_EQ(settings.getInt("DlgSearchInside/ExcKeywords/HistoryComboBox", "NumItems", -1), 0);
}

// Stops the search before the auction with the given index.
class StopAt : public SearchProgress {
public:
    explicit StopAt(int index) : m_index(index) {}
    // Records the counter text for each call and returns false at m_index, which the search takes
    // as a stop. Index 3 is the third auction, which is about to be checked.
    bool step(int index, int total, int hits) override {
        texts.push_back(searchCounterText(index, total, hits));
        return index != m_index;
    }
    std::vector<std::string> texts;

private:
    int m_index;
};

// Only the auctions passed in are touched: outside was never in items and keeps its HitFlag of 1.
TEST(DocumentSearch, SetsAndClearsHitFlags) {
    core::CVeltoDoc doc;
    const char* titles[] = {"デジタルカメラ", "デジカメ", "カメラバッグ", "三脚"};
    std::vector<core::AucItem*> items;
    for (int i = 0; i < 4; ++i) {
        auto item =
            doc.createAuction({"a" + std::to_string(i), 0, core::cp932::fromUtf8(titles[i])});
        items.push_back(doc.insertAuction(std::move(item)));
    }
    core::AucItem* outside = doc.insertAuction(doc.createAuction({"z"}));
    outside->HitFlag = 1;

    AuctionFilter filter;
    filter.setTitleOnly(true);
    // デジタルカメラ and カメラバッグ contain カメラ, but デジカメ and 三脚 do not, so the hits are items 0 and 2.
    filter.parseInclude("カメラ"_sj);
    SearchOutcome outcome = searchAuctions(doc, items, filter);
    EXPECT_EQ(outcome.hits, 2);
    EXPECT_FALSE(outcome.interrupted);
    const int expected[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(items[static_cast<std::size_t>(i)]->HitFlag, expected[i]) << i;
    EXPECT_EQ(outside->HitFlag, 1);

    // An exclude alone: everything it does not match is a hit.
    AuctionFilter excludeOnly;
    excludeOnly.setTitleOnly(true);
    excludeOnly.parseExclude("バッグ"_sj);
    // With only an exclude set, every auction that does not contain バッグ is a hit: three of the
    // four.
    EXPECT_EQ(searchAuctions(doc, items, excludeOnly).hits, 3);

    // Interrupted before the third auction: it and the later ones lose their flags.
    StopAt stop(3);
    // step(3, 4, 2) returns false. Items 0 and 1 keep their results, the third and fourth are
    // cleared to 0, and the last counter text reads 3 / 4 with two found.
    outcome = searchAuctions(doc, items, excludeOnly, &stop);
    EXPECT_TRUE(outcome.interrupted);
    EXPECT_EQ(outcome.hits, 2);
    EXPECT_EQ(items[0]->HitFlag, 1);
    EXPECT_EQ(items[2]->HitFlag, 0);
    EXPECT_EQ(items[3]->HitFlag, 0);
    EXPECT_EQ(stop.texts.back(), "3 / 4\n見つかった件数：2"_sj);
}

}  // namespace
}  // namespace sorvikan::tools

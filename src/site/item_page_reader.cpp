#include "site/item_page_reader.h"

#include <algorithm>
#include <utility>

#include "core/auc_item.h"
#include "core/cp932.h"
#include "core/cp932_char_starts.h"
#include "core/cp932_literal.h"
#include "core/html_entities.h"
#include "core/text_table.h"
#include "site/display_page.h"
#include "site/element_scanner.h"
#include "site/page_cursor.h"
#include "site/page_text.h"
#include "site/sjis_search.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;

constexpr std::string_view kSellerMarker = ">出品者（<SMALL>評価</SMALL>）："_sj;

// Each try of a broken table can scan to the end of the page; a real page reaches text long
// before this many tables, a strange one must not keep the reader busy for minutes.
constexpr int kMaxDescriptionTables = 200;

bool contains(std::string_view page, std::string_view text) {
    return FindExact(page, text, 0) >= 0;
}

std::string withoutCommas(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ',') out += c;
    return out;
}

// The payment markers all end in the same text and are absent from most pages: one search for
// that end, with each marker checked where it is found, costs one pass over the page instead of
// one per marker.
std::uint32_t readPaymentMethods(std::string_view page) {
    constexpr std::string_view kCommonEnd = "銀行対応"_sj;
    static constexpr std::pair<std::string_view, std::uint32_t> kPayments[] = {
        {"・イーバンク銀行対応"_sj, 2},
        {"・ジャパンネット銀行対応"_sj, 4},
        {"・みずほ銀行対応"_sj, 8},
        {"・三菱東京UFJ銀行対応"_sj, 16},
    };
    std::uint32_t bits = 0;
    // A character start (counted from the page's start) with no hit of the end between it and
    // the next hit; none of the markers' first parts holds the end, so no marker starts before it.
    std::size_t known = 0;
    for (std::ptrdiff_t at = FindExact(page, kCommonEnd, 0); at >= 0;
         at = FindExact(page, kCommonEnd, at + std::ptrdiff_t(kCommonEnd.size()))) {
        const std::size_t end = std::size_t(at) + kCommonEnd.size();
        for (const auto& [marker, bit] : kPayments) {
            if ((bits & bit) || end < marker.size() || end - marker.size() < known) continue;
            const std::size_t start = end - marker.size();
            if (page.compare(start, marker.size(), marker) == 0 &&
                core::cp932::CharStarts(page, known).at(start))
                bits |= bit;
        }
        known = end;
    }
    return bits;
}

void readCategories(PageCursor& cursor, ItemPageReading& r) {
    std::string run;
    if (!cursor.FindText(">オークション<"_sj, run) || run != "&gt;") return;
    if (!cursor.NextText(run)) return;
    r.Category1 = core::decodeEntities(run);
    if (!cursor.NextText(run) || run != "&gt;") return;
    if (cursor.NextText(run)) r.Category2 = core::decodeEntities(run);
}

void readTitle(PageCursor& cursor, ItemPageReading& r) {
    std::string run;
    if (cursor.Find(">違反商品の申告<"_sj, true) && cursor.FindBack("<TABLE") &&
        cursor.FindBack("<TABLE") && cursor.NextText(run))
        r.Title = core::decodeEntities(run);
}

void readHighestBidder(PageCursor& cursor, ItemPageReading& r) {
    std::string run;
    if (cursor.FindText(">最高額入札者："_sj, run)) {
        r.HighestBidder = core::decodeEntities(run);
    } else if (cursor.FindText(">落札者："_sj, run)) {
        r.Ended = 1;
        // An ended auction without a winner shows the next label where the winner's ID would
        // be; step back in front of it so that the fields after it are still found.
        if (!run.empty() && core::cp932::isLeadByte(run[0])) {
            cursor.Skip(-static_cast<std::int32_t>(run.size() + 4));
            run.clear();
        }
        r.HighestBidder = core::decodeEntities(run);
    }
    if (r.HighestBidder == "なし"_sj) r.HighestBidder.clear();
}

// The bytes NormalizeText makes of the text before it cuts them to 1000, counted up to `enough`:
// the same characters become spaces and runs of spaces one.
std::size_t normalizedLength(std::string_view text, std::size_t enough) {
    constexpr std::string_view kNbsp = "&nbsp;";
    std::size_t length = 0;
    bool afterSpace = false;
    for (std::size_t i = 0; i < text.size() && length < enough;) {
        std::size_t len = core::cp932::charLength(text, i);
        bool space;
        if (text.compare(i, kNbsp.size(), kNbsp) == 0) {
            len = kNbsp.size();
            space = true;
        } else {
            space = (len == 1 && text[i] == ' ') || text.compare(i, len, "　"_sj) == 0;
        }
        length += space ? (afterSpace ? 0 : 1) : len;
        afterSpace = space;
        i += len;
    }
    return length;
}

// The text runs of the table joined by spaces, line breaks and tabs dropped. Stops early once
// the text is long enough that nothing after it can reach the 1000 bytes NormalizeText keeps:
// a description table is often most of a page.
void appendTableText(std::string_view table, std::string& description) {
    // Joining puts a space before each further run, and at most that space and the last
    // character can change when more text follows; 1002 bytes leave the first 1000 settled.
    constexpr std::size_t kSettled = 1002;
    std::size_t nextCheck = 2048;
    PageCursor cells(table, true);
    std::string run, flat;
    while (cells.TagText(run)) {
        flat.clear();
        std::size_t from = 0;
        for (std::size_t at = 0; at < run.size(); ++at) {
            const char c = run[at];
            if (static_cast<unsigned char>(c) <= '\r' && (c == '\r' || c == '\n' || c == '\t')) {
                flat.append(run, from, at - from);
                from = at + 1;
            }
        }
        flat.append(run, from);
        if (!description.empty()) description += ' ';
        description += TrimSpace(flat);
        if (description.size() >= nextCheck) {
            if (normalizedLength(description, kSettled) >= kSettled) return;
            nextCheck *= 2;
        }
    }
}

// The first table after the dealing, message-board or question link that holds any text.
void readDescription(PageCursor& cursor, std::string_view page, ItemPageReading& r) {
    if (!cursor.Find(">取引ナビ"_sj, true) && !cursor.Find(">連絡掲示板"_sj, true) &&
        !cursor.Find(">出品者への質問"_sj, true))
        return;
    for (int tried = 0; tried < kMaxDescriptionTables && cursor.Find("<table"); ++tried) {
        ElementScanner tables(page, cursor.pos(), "table");
        std::string table;
        if (tables.NextElement(table)) {
            appendTableText(table, r.Description);
            if (!r.Description.empty()) {
                r.Description = NormalizeText(core::decodeEntities(r.Description));
                return;
            }
        }
        cursor.Skip(6);
    }
}

}  // namespace

ItemPageReading readItemPage(std::string_view page, core::OleDate now) {
    ItemPageReading r;
    if (!contains(page, kSellerMarker)) {
        r.kind = contains(page, "オークションにアクセスできませんでした"_sj)
                     ? ItemPageReading::Kind::Deleted
                     : ItemPageReading::Kind::NoData;
        return r;
    }
    r.kind = ItemPageReading::Kind::Auction;

    r.IsStore = contains(page, "\"ストア内商品検索\""_sj) ? 1 : 0;
    r.PaymentMethods = readPaymentMethods(page);

    PageCursor cursor(page, true);
    std::string run;
    readCategories(cursor, r);
    readTitle(cursor, r);

    if (cursor.FindText(kSellerMarker, run)) r.SellerId = core::decodeEntities(run);

    if (cursor.FindText("（"_sj, run)) {
        std::string rating = withoutCommas(run);
        r.SellerRating = rating == "新規"_sj ? core::AucItem::kNewSellerRating : ParseCount(rating);
    }

    if (cursor.FindText(">現在の価格："_sj, run)) ParseYen(run, r.CurrentPrice);
    readHighestBidder(cursor, r);
    if (cursor.FindText(">希望落札価格："_sj, run)) ParseYen(run, r.BuyNowPrice);
    if (cursor.FindText(">数量："_sj, run)) r.Quantity = ParseCount(run);
    if (cursor.FindText(">入札件数："_sj, run)) r.BidCount = ParseCount(run);
    if (cursor.FindText(">開始価格："_sj, run)) ParseYen(run, r.StartPrice);

    if (cursor.FindText(">出品地域："_sj, run)) {
        if (FindExact(run, "公開されていません"_sj, 0) >= 0)
            run = core::text(core::TextId::Private);
        r.Region = core::decodeEntities(run);
    }
    if (cursor.FindText(">終了日時："_sj, run)) ParseSiteDate(run, r.EndTime, now);

    r.NoExtension = contains(page, "自動延長はありません。"_sj) ? 1 : 0;
    r.HasReserve =
        contains(page, "最低落札価格"_sj) && contains(page, "まだ達していません"_sj) ? 1 : 0;

    readDescription(cursor, page, r);
    return r;
}

void applyItemPage(core::AucItem& item, const ItemPageReading& r, std::string_view page,
                   std::int32_t serverNumber, std::string_view pagePrefix,
                   DisplayPageDraft* draft) {
    item.AucItemValue = core::JobStatus::Done;
    item.AucItemMsg.clear();
    switch (r.kind) {
        case ItemPageReading::Kind::Deleted:
            item.AucItemMsg = core::text(core::TextId::AuctionDeleted);
            item.Ended = 1;
            return;
        case ItemPageReading::Kind::NoData:
            item.AucItemValue = core::JobStatus::Failed;
            item.AucItemMsg = core::text(core::TextId::NoPageData);
            return;
        case ItemPageReading::Kind::Auction:
            break;
    }

    item.IsStore = r.IsStore;
    item.PaymentMethods = r.PaymentMethods;
    item.Category1 = r.Category1;
    item.Category2 = r.Category2;
    if (r.Title) item.Title = *r.Title;
    item.SellerId.setKey(r.SellerId);
    item.SellerRating = r.SellerRating;
    item.CurrentPrice = r.CurrentPrice;
    item.HighestBidder = r.HighestBidder;
    item.Ended = r.Ended;
    item.BuyNowPrice = r.BuyNowPrice;
    item.Quantity = r.Quantity;
    item.BidCount = r.BidCount;
    item.StartPrice = r.StartPrice;
    item.Region = r.Region;
    item.EndTime = r.EndTime;
    item.NoExtension = r.NoExtension;
    item.HasReserve = r.HasReserve;
    item.Description = r.Description;

    item.applyLearnedPageAddress(serverNumber, pagePrefix);
    if (item.Excluded)
        item.PageHtml = core::AucItem::excludedPage();
    else if (draft)
        item.PageHtml = finishDisplayPage(std::move(*draft), item.PageUrl);
    else
        item.PageHtml = prepareDisplayPage(page, item.PageUrl);

    if (item.BidValue == core::BidStatus::Failed) {
        item.BidValue = core::BidStatus::None;
        item.BidMsg.clear();
    }
}

}  // namespace sorvikan::site

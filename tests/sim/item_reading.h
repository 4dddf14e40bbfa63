/*
 * Reads a code page 932 item page into an ItemReading, and separately pulls out the bid form and
 * the watch-list link, so tests can compare what the site served with what was put in.
 * readItemPage first sets whole-page flags with plain substring searches. It then walks the
 * labelled fields in the order the page writes them, so each search starts after the previous
 * match. The description comes from the first text-bearing table after the trade, board or
 * questions link. The picture is read with its own cursor from the page start, so it does not
 * depend on where the field cursor stopped.
 */
#pragma once

// Reads an item page (code page 932 text) the way the program does, marker by marker with one
// forward-moving cursor, so the tests see the page through the program's eyes.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/cp932.h"
#include "core/cp932_literal.h"
#include "core/ole_date.h"
#include "site/element_scanner.h"
#include "site/page_cursor.h"
#include "site/page_text.h"

namespace sorvikan::sim::testing {

using namespace sorvikan::core::literals;

struct ItemReading {
    bool sellerMarker = false;
    bool deletedText = false;
    bool isStore = false;
    // Bit set of the four bank lines, valued 2, 4, 8 and 16; bit 1 is never set here.
    unsigned payment = 0;
    std::string category1, category2, title, sellerId;
    // The rating with commas dropped, for example "1,234" read as 1234, or 0x80000000 when the run
    // is the new-seller text.
    std::uint32_t sellerRating = 0;
    std::int32_t currentPrice = 0;
    std::string highestBidder;
    bool ended = false;
    std::int32_t buyNowPrice = 0, quantity = 0, bidCount = 0, startPrice = 0;
    std::string region;
    std::string endTimeText;
    bool noExtension = false;
    bool hasReserve = false;
    std::string description;
    // The thumbnail's choice: the first picture after the questions link, past the icons.
    std::string pictureUrl;
    bool questionsMarker = false;
};

// An empty text always counts as found, since find of an empty view returns 0.
inline bool contains(std::string_view page, std::string_view text) {
    return page.find(text) != std::string_view::npos;
}

inline ItemReading readItemPage(std::string_view page) {
    ItemReading r;
    r.sellerMarker = contains(page, ">出品者（<SMALL>評価</SMALL>）："_sj);
    r.deletedText = contains(page, "オークションにアクセスできませんでした"_sj);
    // Without the seller marker no other field is read, so a page that could not be opened reports
    // only the two marker flags.
    if (!r.sellerMarker) return r;
    r.isStore = contains(page, "\"ストア内商品検索\""_sj);
    if (contains(page, "・イーバンク銀行対応"_sj)) r.payment |= 2;
    if (contains(page, "・ジャパンネット銀行対応"_sj)) r.payment |= 4;
    if (contains(page, "・みずほ銀行対応"_sj)) r.payment |= 8;
    if (contains(page, "・三菱東京UFJ銀行対応"_sj)) r.payment |= 16;

    site::PageCursor c(page, true);
    std::string run;
    // Each category is taken only when the run before it is the "&gt;" separator, so a path with
    // one level leaves category2 empty.
    if (c.FindText(">オークション<"_sj, run) && run == "&gt;" && c.NextText(run)) {
        r.category1 = run;
        if (c.NextText(run) && run == "&gt;" && c.NextText(run)) r.category2 = run;
    }
    // The title is the first text of the table two tables before the report link, so this must run
    // before the cursor moves past that link.
    if (c.Find(">違反商品の申告<"_sj, true) && c.FindBack("<TABLE") && c.FindBack("<TABLE") &&
        c.NextText(run))
        r.title = run;
    if (c.FindText(">出品者（<SMALL>評価</SMALL>）："_sj, run)) r.sellerId = run;
    if (c.FindText("（"_sj, run)) {
        std::string digits;
        for (char ch : run)
            if (ch != ',') digits += ch;
        r.sellerRating = digits == "新規"_sj
                             ? 0x80000000u
                             : static_cast<std::uint32_t>(std::atoi(digits.c_str()));
    }
    if (c.FindText(">現在の価格："_sj, run)) site::ParseYen(run, r.currentPrice);
    if (c.FindText(">最高額入札者："_sj, run)) {
        r.highestBidder = run;
    } else if (c.FindText(">落札者："_sj, run)) {
        r.ended = true;
        // A winner run that begins with a lead byte is taken as no bidder id: the cursor moves
        // back over the run and four more bytes so the following labels are still found, and the
        // bidder stays empty.
        if (!run.empty() && core::cp932::isLeadByte(static_cast<unsigned char>(run[0]))) {
            c.Skip(-static_cast<std::int32_t>(run.size()) - 4);
            run.clear();
        }
        r.highestBidder = run;
    }
    if (r.highestBidder == "なし"_sj) r.highestBidder.clear();
    if (c.FindText(">希望落札価格："_sj, run)) site::ParseYen(run, r.buyNowPrice);
    if (c.FindText(">数量："_sj, run)) r.quantity = site::ParseCount(run);
    if (c.FindText(">入札件数："_sj, run)) r.bidCount = site::ParseCount(run);
    if (c.FindText(">開始価格："_sj, run)) site::ParseYen(run, r.startPrice);
    if (c.FindText(">出品地域："_sj, run)) r.region = run;
    if (c.FindText(">終了日時："_sj, run)) r.endTimeText = run;
    // Both flags search the whole page and do not depend on the cursor.
    r.noExtension = contains(page, "自動延長はありません。"_sj);
    r.hasReserve = contains(page, "最低落札価格"_sj) && contains(page, "まだ達していません"_sj);

    // The short-circuit leaves the cursor at the first of the three labels that is found, and the
    // table scan starts from there.
    if (c.Find(">取引ナビ"_sj, true) || c.Find(">連絡掲示板"_sj, true) ||
        c.Find(">出品者への質問"_sj, true)) {
        while (c.Find("<table")) {
            site::ElementScanner tables(page, c.pos(), "table");
            std::string element;
            if (!tables.NextElement(element)) {
                // Steps past the six characters of "<table" so the next Find does not stop on the
                // same tag.
                c.Skip(6);
                continue;
            }
            site::PageCursor inner(element, true);
            std::string text;
            while (inner.TagText(text)) {
                std::string clean;
                for (char ch : text)
                    if (ch != '\r' && ch != '\n' && ch != '\t') clean += ch;
                clean = std::string(site::TrimSpace(clean));
                if (clean.empty()) continue;
                if (!r.description.empty()) r.description += ' ';
                r.description += clean;
            }
            if (!r.description.empty()) {
                r.description = site::NormalizeText(r.description);
                break;
            }
            c.Skip(6);
        }
    }

    site::PageCursor pictures(page, true);
    r.questionsMarker = pictures.Find("出品者への質問("_sj, true);
    while (r.questionsMarker && pictures.Find("<IMG ", true)) {
        std::string url;
        // A quoted src is tried first; otherwise an unquoted src runs up to '>' and is cut at its
        // first space.
        if (!pictures.Between("src=\"", "\"", url) && pictures.Between("src=", ">", url))
            url = url.substr(0, url.find(' '));
        if (url.empty()) continue;
        std::string lower = url;
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Empty sources and the spacer and zoom icons are skipped, matched without regard to case,
        // and the search moves on to the next image.
        if (contains(lower, "space.gif") || contains(lower, "zooma_link.gif")) continue;
        r.pictureUrl = url;
        break;
    }
    return r;
}

// The bid form's values as the bid job takes them.
struct BidForm {
    bool found = false;
    std::string action, challenge, bidType;
};

inline BidForm readBidForm(std::string_view page) {
    BidForm f;
    site::PageCursor c(page, true);
    // Every step must succeed, in page order after the action box, for found to be true; values
    // read before a failing step are kept.
    f.found = c.Find("BIDDER ACTION BOX", true) && c.Find("<FORM", true) &&
              c.Between("ACTION=\"", "\"", f.action) && c.Find("name=\".challenge\"", true) &&
              c.Between("value=\"", "\"", f.challenge) && c.Find("NAME=\"bidType\"", true) &&
              c.Between("VALUE=\"", "\"", f.bidType);
    return f;
}

// The watch-list link as the registration job takes it.
inline std::string readWatchLink(std::string_view page) {
    site::PageCursor c(page, true);
    std::string link;
    // Steps back from the label to the nearest anchor start and reads its href; if either search
    // fails the link stays empty.
    if (c.Find(">ウォッチリストに追加<"_sj, true) && c.FindBack("<A HREF=\""))
        c.Between("<A HREF=\"", "\"", link);
    return link;
}

}  // namespace sorvikan::sim::testing

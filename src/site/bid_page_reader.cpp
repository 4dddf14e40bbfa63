/*
 * Reads the bid pages by searching for fixed markers with PageCursor and FindExact. The two form
 * readers walk forward in a fixed order, so each field must appear after the one read before it. A
 * missing or empty required value gives nullopt, and values are entity-decoded only once all were
 * found. readFinalPage sorts the confirmation's answer in this order: a login form first, then the
 * refusal markers, then the acceptance markers. A refusal's reason can still turn it into a
 * sign-in or a final refusal, and anything else stays Unrecognised.
 */
#include "site/bid_page_reader.h"

#include "core/cp932_literal.h"
#include "core/html_entities.h"
#include "site/login_page_reader.h"
#include "site/page_cursor.h"
#include "site/page_text.h"
#include "site/sjis_search.h"

namespace sorvikan::site {
namespace {

using namespace sorvikan::core::literals;

constexpr std::string_view kBelowReserveMarker = "最低落札価格よりも低い金額"_sj;
constexpr std::string_view kAmountToLeadMarker = ">最高入札額にするための額："_sj;
constexpr std::string_view kPleaseSignIn = "ログインしてください"_sj;

// These are checked before kAcceptedMarkers, so a page that holds both wordings reads as refused.
constexpr std::string_view kRefusedMarkers[] = {"入札できませんでした"_sj, "入札エラー"_sj};
// The below-reserve wording counts as accepted too; readBelowReservePrice reads its amount
// separately.
constexpr std::string_view kAcceptedMarkers[] = {
    "入札を受け付けました"_sj, "最高額入札者です"_sj, "自動入札により"_sj,
    "最低落札価格よりも低い金額"_sj, "即決価格で落札"_sj};
// Refusals that stay refusals whatever the moment.
constexpr std::string_view kFinalRefusals[] = {"終了しています"_sj, "入札額が低すぎます"_sj,
                                               "ご自身が出品"_sj, "数量が正しくありません"_sj};

bool contains(std::string_view page, std::string_view marker) {
    return FindExact(page, marker, 0) >= 0;
}

// The text of the first paragraph after the refusal's heading, tags dropped and spaces
// trimmed; empty when there is none.
std::string refusalReason(std::string_view page, std::ptrdiff_t from) {
    // from is a position FindExact found, so it is never negative here.
    PageCursor cursor(page.substr(static_cast<std::size_t>(from)), true);
    std::string paragraph;
    if (!cursor.Find("</P>", true) || !cursor.Between("<P>", "</P>", paragraph)) return {};
    std::string text;
    bool inTag = false;
    // Drops everything from each '<' through its '>'. For example, "a<B>b</B>c" gives "abc".
    for (char c : paragraph) {
        if (c == '<') inTag = true;
        if (!inTag) text += c;
        if (c == '>') inTag = false;
    }
    return std::string(TrimSpace(text));
}

}  // namespace

std::optional<BidForm> readBidForm(std::string_view itemPage) {
    PageCursor cursor(itemPage, true);
    BidForm form;
    // Each search starts where the last one ended, beginning at the bidder box. The action,
    // challenge and bid type are therefore taken from the first form after that box and the fields
    // that follow it.
    if (!cursor.Find("BIDDER ACTION BOX", true) || !cursor.Find("<FORM", true) ||
        !cursor.Between("ACTION=\"", "\"", form.action) ||
        !cursor.Find("name=\".challenge\"", true) ||
        !cursor.Between("value=\"", "\"", form.challenge) ||
        !cursor.Find("NAME=\"bidType\"", true) || !cursor.Between("VALUE=\"", "\"", form.bidType))
        return std::nullopt;
    if (form.action.empty() || form.challenge.empty() || form.bidType.empty()) return std::nullopt;
    // A browser submits what the attributes mean, not how the page wrote them.
    form.action = core::decodeEntities(form.action);
    form.challenge = core::decodeEntities(form.challenge);
    form.bidType = core::decodeEntities(form.bidType);
    return form;
}

std::optional<ConfirmForm> readConfirmForm(std::string_view previewPage) {
    PageCursor cursor(previewPage, true);
    ConfirmForm form;
    if (!cursor.Find("<FORM", true) || !cursor.Between("ACTION=\"", "\"", form.action))
        return std::nullopt;
    // Names are searched in kFieldNames order from the form's start, so the page must list the
    // fields in that order.
    for (std::size_t i = 0; i < ConfirmForm::kFieldNames.size(); ++i) {
        const std::string name = "NAME=\"" + std::string(ConfirmForm::kFieldNames[i]) + "\"";
        if (!cursor.Find(name, true) || !cursor.Between("VALUE=\"", "\"", form.values[i]))
            return std::nullopt;
    }
    // These are indices into kFieldNames: ItemID, login, Quantity, Bid and a. The other fields may
    // be empty.
    for (std::size_t required : {2, 3, 5, 6, 8})
        if (form.values[required].empty()) return std::nullopt;
    if (form.action.empty()) return std::nullopt;
    form.action = core::decodeEntities(form.action);
    // Every value, required or not, is decoded the same way as the bid form's.
    for (std::string& value : form.values) value = core::decodeEntities(value);
    return form;
}

std::optional<std::int32_t> readBelowReservePrice(std::string_view finalPage) {
    PageCursor cursor(finalPage, true);
    if (!cursor.Find(kBelowReserveMarker)) return std::nullopt;
    std::string run;
    // The amount comes from the text run after the lead marker, which must follow the notice. If
    // ParseYen fails, the result is nullopt.
    if (!cursor.FindText(kAmountToLeadMarker, run)) return std::nullopt;
    std::int32_t amount = 0;
    if (!ParseYen(run, amount)) return std::nullopt;
    return amount;
}

bool isSignInPage(std::string_view page) {
    return readLoginForm(page).complete() || contains(page, kPleaseSignIn);
}

FinalPage readFinalPage(std::string_view finalPage) {
    FinalPage out;
    // A complete login form outranks every other wording on the page.
    if (readLoginForm(finalPage).complete()) {
        out.kind = FinalPage::Kind::SignIn;
        return out;
    }
    for (std::string_view marker : kRefusedMarkers) {
        const std::ptrdiff_t at = FindExact(finalPage, marker, 0);
        if (at < 0) continue;
        out.reason = refusalReason(finalPage, at);
        // A refusal whose reason asks for a sign-in means the session is lost, not that the bid
        // was refused.
        if (contains(out.reason, kPleaseSignIn)) {
            out.kind = FinalPage::Kind::SignIn;
            return out;
        }
        out.kind = FinalPage::Kind::Refused;
        // Any final-refusal wording in the reason clears retryable. Without one, the refusal stays
        // retryable.
        for (std::string_view final : kFinalRefusals)
            if (contains(out.reason, final)) out.retryable = false;
        return out;
    }
    for (std::string_view marker : kAcceptedMarkers) {
        if (!contains(finalPage, marker)) continue;
        out.kind = FinalPage::Kind::Accepted;
        return out;
    }
    // When no known wording is found, the result is Unrecognised with an empty reason.
    return out;
}

}  // namespace sorvikan::site

/*
 * Serves the two bid steps on the item-page host. answerPreview checks a posted bid form, stores a
 * PendingBid under a fresh random key and answers a confirmation form carrying that key;
 * answerPlace looks the key up, removes it, checks that the repost matches, and applies the bid.
 * Each step first records itself in SiteData, then may be answered by an armed refusal from the
 * control interface before the ordinary checks run. All reading and changing of SiteData happens
 * inside request.state.access, which yields a StepAnswer that is sent only after access returns.
 */
#include "sim/bid_pages.h"

#include <optional>
#include <string>

#include "core/site_addresses.h"
#include "sim/account_page.h"
#include "sim/bid_rules.h"
#include "sim/login_pages.h"
#include "sim/page_families.h"
#include "sim/secure_token.h"
#include "sim/site_page.h"
#include "sim/site_paths.h"
#include "sim/site_server.h"

namespace sorvikan::sim {

namespace {

// Passed to secureToken for the preview key; the confirmation form carries that key back in its
// "a" field.
constexpr std::size_t kConfirmKeyLength = 24;
// Previews beyond this many make the site drop the ones that ran out.
constexpr std::size_t kPendingBeforeSweep = 10000;

// Local reasons for refusing a step; each has an outcome word and a page text, and only
// NotSignedIn answers with a redirect to sign-in instead of an error page.
enum class Refusal {
    NotSignedIn,
    NoAuction,
    WrongAccount,
    StaleForm,
    BadForm,
    BadAmount,
    BadQuantity,
    Mismatch,
    Ended,
    OwnAuction,
    TooLow,
};

// The word the control interface shows for a refused request.
const char* outcomeWord(Refusal refusal) {
    switch (refusal) {
        case Refusal::NotSignedIn:
            return "not-signed-in";
        case Refusal::NoAuction:
            return "no-auction";
        case Refusal::WrongAccount:
            return "wrong-account";
        case Refusal::StaleForm:
            return "stale-form";
        case Refusal::BadForm:
            return "bad-form";
        case Refusal::BadAmount:
            return "bad-amount";
        case Refusal::BadQuantity:
            return "bad-quantity";
        case Refusal::Mismatch:
            return "mismatch";
        case Refusal::Ended:
            return "ended";
        case Refusal::OwnAuction:
            return "own-auction";
        case Refusal::TooLow:
            return "too-low";
    }
    // Reached only for a value outside the enumerators.
    return "refused";
}

// checkBid's None becomes nullopt, which the callers' `if (auto refusal = ...)` take as leave to
// go on; any unlisted value falls back to BadForm.
std::optional<Refusal> refusalOf(BidRefusal refusal) {
    switch (refusal) {
        case BidRefusal::None:
            return std::nullopt;
        case BidRefusal::Ended:
            return Refusal::Ended;
        case BidRefusal::OwnAuction:
            return Refusal::OwnAuction;
        case BidRefusal::TooLow:
            return Refusal::TooLow;
        case BidRefusal::BadQuantity:
            return Refusal::BadQuantity;
    }
    return Refusal::BadForm;
}

// minimum is used only by TooLow; callers pass minimumBid for refusals from checkBid and 0
// otherwise.
std::string refusalText(Refusal refusal, int minimum) {
    switch (refusal) {
        case Refusal::NotSignedIn:
            return "ログインしてください。";
        case Refusal::NoAuction:
            return "指定されたオークションは存在しません。";
        case Refusal::WrongAccount:
            return "ログインしているIDと入札するIDが一致しません。";
        case Refusal::StaleForm:
            return "ページの有効期限が切れました。もう一度オークションのページから入札してください"
                   "。";
        case Refusal::BadForm:
            return "入札フォームの内容が正しくありません。";
        case Refusal::BadAmount:
            return "入札額が正しくありません。金額は半角数字で入力してください。";
        case Refusal::BadQuantity:
            return "数量が正しくありません。";
        case Refusal::Mismatch:
            return "入札内容が確認画面と一致しません。もう一度オークションのページから入札してくだ"
                   "さい。";
        case Refusal::Ended:
            return "このオークションは終了しています。";
        case Refusal::OwnAuction:
            return "ご自身が出品したオークションには入札できません。";
        case Refusal::TooLow:
            return "入札額が低すぎます。" + yenText(minimum) + "以上で入札してください。";
    }
    return {};
}

std::string itemLink(const core::SiteConfig& site, const std::string& auctionId) {
    return "<P><A HREF=\"" + htmlEscape(core::itemPageUrl(site, auctionId, 0)) +
           "\">オークションのページに戻る</A></P>\n";
}

// The reason is escaped, so armed refusal text shows literally; the link back appears only for a
// non-empty auctionId, and callers pass "" when findAuction finds nothing.
std::string refusalPage(const core::SiteConfig& site, const std::string& auctionId,
                        const std::string& reason) {
    std::string body =
        "<H1>入札エラー</H1>\n<P><FONT COLOR=\"red\">入札できませんでした。</FONT></P>\n<P>" +
        htmlEscape(reason) + "</P>\n";
    if (!auctionId.empty()) body += itemLink(site, auctionId);
    return accountPage("入札エラー", body);
}

std::string refusalPage(const core::SiteConfig& site, const std::string& auctionId, Refusal refusal,
                        int minimum) {
    return refusalPage(site, auctionId, refusalText(refusal, minimum));
}

// The first armed refusal that applies to this step, taken off the list.
std::optional<std::string> takeArmedRefusal(SiteData& data, std::string_view stage,
                                            const std::string& auctionId) {
    // An empty stage or auctionId on an armed entry matches any step or auction; entries are tried
    // in list order and at most one is removed per step, returning right after erase so the erased
    // iterator is never advanced.
    for (auto it = data.armedRefusals.begin(); it != data.armedRefusals.end(); ++it) {
        if (!it->stage.empty() && it->stage != stage) continue;
        if (!it->auctionId.empty() && it->auctionId != auctionId) continue;
        std::string text = std::move(it->text);
        data.armedRefusals.erase(it);
        return text;
    }
    return std::nullopt;
}

// Neither part is escaped here; callers escape titles and pass amounts already formatted by
// yenText.
std::string summaryRow(std::string_view label, std::string_view value) {
    return "<TR><TD>" + std::string(label) + "</TD><TD>" + std::string(value) + "</TD></TR>\n";
}

// Only the value is escaped; every name passed in this file is a constant.
std::string hiddenField(std::string_view name, std::string_view value) {
    return "<INPUT TYPE=\"hidden\" NAME=\"" + std::string(name) + "\" VALUE=\"" +
           htmlEscape(value) + "\">\n";
}

// The form action is scheme, host and kBidPlacePath joined with nothing between them, so the
// confirmation posts to the host the preview was asked on.
std::string previewPage(const std::string& scheme, const std::string& host, const Auction& auction,
                        const PendingBid& pending, const std::string& key) {
    std::string body =
        "<H1>入札の確認</H1>\n"
        "<P>以下の内容で入札します。よろしければ「入札する」ボタンを押してください。</P>\n"
        "<TABLE BORDER=\"0\">\n";
    body += summaryRow("商品名：", htmlEscape(auction.title));
    body += summaryRow("オークションID：", htmlEscape(auction.id));
    body += summaryRow("現在の価格：", yenText(auction.currentPrice));
    body += summaryRow("入札額：", yenText(pending.amount));
    body += summaryRow("数量：", std::to_string(pending.quantity));
    body += "</TABLE>\n<FORM METHOD=\"post\" ACTION=\"" + scheme + host +
            std::string(kBidPlacePath) + "\">\n";
    // The program reads these fields in this order, each name before its value.
    body += hiddenField("Partial", "");
    body += hiddenField("itemStyles", pending.itemStyles);
    body += hiddenField("ItemID", auction.id);
    body += hiddenField("login", pending.userId);
    body += hiddenField("cc", "jp");
    body += hiddenField("Quantity", std::to_string(pending.quantity));
    body += hiddenField("Bid", std::to_string(pending.amount));
    body += hiddenField("bidType", pending.bidType);
    // answerPlace finds the pending bid by this key, and refuses with Mismatch unless Partial and
    // u come back empty and the other fields equal what was stored.
    body += hiddenField("a", key);
    body += hiddenField("u", "");
    body += "<INPUT TYPE=\"submit\" VALUE=\"入札する\">\n</FORM>\n";
    return accountPage("入札の確認", body);
}

// amount is the bid as confirmed, while the current price is read after applyBid has changed the
// auction; Leading and BelowReserve share one message.
std::string finalPage(const core::SiteConfig& site, const Auction& auction, int amount,
                      const PlacedBid& placed) {
    std::string body = "<H1>入札完了</H1>\n<P>入札を受け付けました。</P>\n<TABLE BORDER=\"0\">\n";
    body += summaryRow("商品名：", htmlEscape(auction.title));
    body += summaryRow("入札額：", yenText(amount));
    body += summaryRow("現在の価格：", yenText(auction.currentPrice));
    body += "</TABLE>\n";
    switch (placed.result) {
        case BidResult::Leading:
        case BidResult::BelowReserve:
            body += "<P>現在、あなたが最高額入札者です。</P>\n";
            break;
        case BidResult::Outbid:
            body += "<P>ほかの入札者の自動入札により、あなたの入札額は上回られました。</P>\n";
            break;
        case BidResult::BoughtNow:
            body += "<P>即決価格で落札しました。</P>\n";
            break;
    }
    if (!auction.reserveMet()) {
        // The program takes the amount after this label for the auction's new price.
        body +=
            "<P>入札額は、出品者が設定した最低落札価格よりも低い金額です。</P>\n"
            "<TABLE BORDER=\"0\">\n<TR><TD>最高入札額にするための額：</TD><TD>" +
            yenText(auction.currentPrice) + "</TD></TR>\n</TABLE>\n";
    }
    // Set by applyBid when the bid moved the end time; the new end is read from the auction.
    if (placed.extended)
        body += "<P>終了間際の入札のため、終了時間が延長されました（終了日時：" +
                siteDateText(auction.endTime) + "）。</P>\n";
    body += itemLink(site, auction.id);
    return accountPage("入札完了", body);
}

// Maps applyBid's result to the outcome word on the recorded step; the last return is reached only
// for a value outside the enumerators.
const char* resultWord(BidResult result) {
    switch (result) {
        case BidResult::Leading:
            return "leading";
        case BidResult::Outbid:
            return "outbid";
        case BidResult::BelowReserve:
            return "below-reserve";
        case BidResult::BoughtNow:
            return "bought-now";
    }
    return "placed";
}

// Does nothing below 10000 previews; then drops those at least kBidConfirmLifetime old, and if
// 10000 or more remain, drops all of them, fresh ones too, so their confirmations are refused as
// StaleForm.
void sweepPending(SiteData& data, WallMicros now) {
    if (data.pendingBids.size() < kPendingBeforeSweep) return;
    std::erase_if(data.pendingBids, [&](const auto& entry) {
        return now - entry.second.issuedAt >= kBidConfirmLifetime;
    });
    if (data.pendingBids.size() >= kPendingBeforeSweep) data.pendingBids.clear();
}

// What a step decided under the lock; the answer is sent after it is released.
struct StepAnswer {
    // When true the page is ignored and the answer is a redirect to the sign-in address.
    bool signInFirst = false;
    std::string page;
};

void send(const PageRequest& request, httplib::Response& response, const StepAnswer& answer) {
    if (answer.signInFirst) {
        sendRedirect(response, core::loginUrl(request.site));
        return;
    }
    sendPage(response, answer.page);
}

// Every bid step is recorded as it arrived, before anything is checked, so that the control
// interface shows refused steps with their arrival times too.
RecordedBid& recordStep(SiteData& data, const char* stage, WallMicros wall, MonoMicros mono,
                        const std::string& auctionId, const std::string& login,
                        std::optional<int> amount, std::optional<int> quantity,
                        const std::string& bidType) {
    // Missing amounts or quantities are recorded as 0, and the login as posted; answerPreview
    // later replaces userId with the account the step actually resolved to.
    RecordedBid& record = data.recordBid(wall, mono);
    record.stage = stage;
    record.auctionId = auctionId;
    record.userId = login;
    record.amount = amount.value_or(0);
    record.quantity = quantity.value_or(0);
    record.bidType = bidType;
    return record;
}

// The error page links back whenever findAuction returns the auction, deleted or not; NotSignedIn
// leaves the page empty and sets signInFirst instead.
StepAnswer refuseStep(const PageRequest& request, const SiteData& data, RecordedBid& record,
                      const std::string& auctionId, Refusal refusal, int minimum = 0) {
    StepAnswer out;
    record.outcome = outcomeWord(refusal);
    if (refusal == Refusal::NotSignedIn)
        out.signInFirst = true;
    else
        out.page = refusalPage(request.site, data.findAuction(auctionId) ? auctionId : "", refusal,
                               minimum);
    return out;
}

// Answers the step with an armed refusal when one applies.
bool refuseAsArmed(const PageRequest& request, SiteData& data, RecordedBid& record,
                   std::string_view stage, const std::string& auctionId, StepAnswer& out) {
    // Runs before the sign-in check, so an armed refusal answers even a step with no session, and
    // always with an error page rather than a redirect.
    std::optional<std::string> text = takeArmedRefusal(data, stage, auctionId);
    if (!text) return false;
    record.outcome = "refused-by-control";
    out.page = refusalPage(request.site, data.findAuction(auctionId) ? auctionId : "", *text);
    return true;
}

void answerPreview(const PageRequest& request, httplib::Response& response) {
    // Taken first, before any lock: the moment the bid reached the site.
    const WallMicros arrivalWall = request.state.clock().now();
    const MonoMicros arrivalMono = request.state.clock().monotonicNow();
    const std::string token = request.cookie(kSessionCookie);
    const std::string auctionId = request.param("ItemID");
    // The program names the account; a browser posting the item page's form leaves it out.
    const std::string postedLogin = request.param("login");
    const std::string challenge = request.param(".challenge");
    const std::string bidType = request.param("bidType");
    const std::string itemStyles = request.param("itemStyles");
    const std::optional<int> amount = parseFormNumber(request.param("Bid"));
    const std::optional<int> quantity = parseFormNumber(request.param("Quantity"));
    // Computed outside the lock but checked only after the challenge is consumed, so a malformed
    // form still uses up its challenge.
    const bool formRight =
        request.param("cc") == "jp" && isBidType(bidType) && itemStyles.size() <= 64;

    StepAnswer answer = request.state.access([&](SiteData& data) {
        StepAnswer out;
        RecordedBid& record = recordStep(data, "preview", arrivalWall, arrivalMono, auctionId,
                                         postedLogin, amount, quantity, bidType);
        auto refuse = [&](Refusal refusal, int minimum = 0) {
            return refuseStep(request, data, record, auctionId, refusal, minimum);
        };
        if (refuseAsArmed(request, data, record, "preview", auctionId, out)) return out;

        const LoginSession* session = liveSession(data, token, arrivalWall);
        if (!session) return refuse(Refusal::NotSignedIn);
        const Auction* auction = data.findAuction(auctionId);
        if (!auction || auction->deleted) return refuse(Refusal::NoAuction);
        // A form without login falls back to the session's account; the record is updated first so
        // a WrongAccount refusal shows the login that was compared.
        const std::string login = postedLogin.empty() ? session->userId : postedLogin;
        record.userId = login;
        if (login != session->userId) return refuse(Refusal::WrongAccount);
        // A missing challenge, or one issued for another auction, refuses without consuming it; a
        // matching one is erased whether fresh or not, so each challenge serves at most one
        // preview.
        auto issued = data.challenges.find(challenge);
        if (issued == data.challenges.end() || issued->second.auctionId != auctionId)
            return refuse(Refusal::StaleForm);
        // Strictly less than: a challenge exactly kBidChallengeLifetime old counts as stale.
        const bool fresh = arrivalWall - issued->second.issuedAt < kBidChallengeLifetime;
        data.challenges.erase(issued);
        if (!fresh) return refuse(Refusal::StaleForm);
        if (!formRight) return refuse(Refusal::BadForm);
        if (!amount) return refuse(Refusal::BadAmount);
        if (!quantity) return refuse(Refusal::BadQuantity);
        // The same bid rules run at preview time, so a bid that would be refused is refused before
        // any key is issued.
        if (auto refusal = refusalOf(checkBid(*auction, login, *amount, *quantity, arrivalWall)))
            return refuse(*refusal, minimumBid(*auction, login));

        // Swept before the new entry is stored, so the preview being issued is never itself
        // dropped.
        sweepPending(data, arrivalWall);
        const std::string key = secureToken(kConfirmKeyLength);
        PendingBid& pending = data.pendingBids[key];
        pending =
            PendingBid{auctionId, login, *amount, *quantity, bidType, itemStyles, arrivalWall};
        // accepted here means the preview was issued; no bid has been placed yet.
        record.accepted = true;
        record.outcome = "preview";
        out.page = previewPage(request.formScheme(), request.host, *auction, pending, key);
        return out;
    });
    send(request, response, answer);
}

void answerPlace(const PageRequest& request, httplib::Response& response) {
    const WallMicros arrivalWall = request.state.clock().now();
    const MonoMicros arrivalMono = request.state.clock().monotonicNow();
    const std::string token = request.cookie(kSessionCookie);
    const std::string key = request.param("a");
    const std::string auctionId = request.param("ItemID");
    // Not defaulted from the session as in the preview: the confirmation form always carries
    // login, and it must equal the stored account.
    const std::string login = request.param("login");
    const std::string bidType = request.param("bidType");
    const std::optional<int> amount = parseFormNumber(request.param("Bid"));
    const std::optional<int> quantity = parseFormNumber(request.param("Quantity"));

    // Set only inside the lock when a bid is applied; markChanged is called after access has
    // returned.
    bool changed = false;
    StepAnswer answer = request.state.access([&](SiteData& data) {
        StepAnswer out;
        RecordedBid& record = recordStep(data, "place", arrivalWall, arrivalMono, auctionId, login,
                                         amount, quantity, bidType);
        auto refuse = [&](Refusal refusal, int minimum = 0) {
            return refuseStep(request, data, record, auctionId, refusal, minimum);
        };
        if (refuseAsArmed(request, data, record, "place", auctionId, out)) return out;

        const LoginSession* session = liveSession(data, token, arrivalWall);
        if (!session) return refuse(Refusal::NotSignedIn);
        auto found = data.pendingBids.find(key);
        if (found == data.pendingBids.end()) return refuse(Refusal::StaleForm);
        // Copied before the erase, which invalidates found; every check after this point consumes
        // the key, so any refusal needs a fresh preview.
        const PendingBid pending = found->second;
        // One confirmation per preview: a repeated post must not bid twice.
        data.pendingBids.erase(found);
        // At or past kBidConfirmLifetime is stale, one microsecond earlier than the challenge's
        // strict limit would allow for the same age.
        if (arrivalWall - pending.issuedAt >= kBidConfirmLifetime)
            return refuse(Refusal::StaleForm);
        // The current session must be the account that made the preview, not just any signed-in
        // account.
        if (pending.userId != session->userId) return refuse(Refusal::WrongAccount);
        // amount and quantity are optionals compared with ints, so an unparsable field never
        // matches; cc must be "jp" and Partial and u must be empty, as the preview wrote them.
        const bool same =
            auctionId == pending.auctionId && login == pending.userId && amount == pending.amount &&
            quantity == pending.quantity && bidType == pending.bidType &&
            request.param("itemStyles") == pending.itemStyles && request.param("cc") == "jp" &&
            request.param("Partial").empty() && request.param("u").empty();
        if (!same) return refuse(Refusal::Mismatch);
        // Looked up again and non-const because applyBid changes it, and the rules are checked
        // again because the auction may have changed since the preview.
        Auction* auction = data.findAuction(auctionId);
        if (!auction || auction->deleted) return refuse(Refusal::NoAuction);
        if (auto refusal =
                refusalOf(checkBid(*auction, login, pending.amount, pending.quantity, arrivalWall)))
            return refuse(*refusal, minimumBid(*auction, login));

        // Only the stored amount is passed; the stored quantity was checked by checkBid but is not
        // given to applyBid.
        const PlacedBid placed = applyBid(*auction, login, pending.amount, arrivalWall);
        record.accepted = true;
        record.outcome = resultWord(placed.result);
        changed = true;
        out.page = finalPage(request.site, *auction, pending.amount, placed);
        return out;
    });
    if (changed) request.state.markChanged();
    send(request, response, answer);
}

}  // namespace

// Nine digits at most keeps the value within 999,999,999 and inside int; leading zeros are
// accepted, so "0012" gives 12 and "0" gives 0.
std::optional<int> parseFormNumber(std::string_view text) {
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Allows only ASCII letters, digits and underscore, 1 to 16 characters; an empty bid type fails,
// so the preview refuses it as BadForm.
bool isBidType(std::string_view text) {
    if (text.empty() || text.size() > 16) return false;
    for (char c : text) {
        const bool ok =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!ok) return false;
    }
    return true;
}

// Both steps are POST pages on the item-page host; the preview answers the item page's form at
// kBidFormPath, and the confirmation posts to kBidPlacePath.
void registerBidPages(SiteServer& server) {
    server.addPage(HostRole::ItemPage, Method::Post, std::string(kBidFormPath), answerPreview);
    server.addPage(HostRole::ItemPage, Method::Post, std::string(kBidPlacePath), answerPlace);
}

}  // namespace sorvikan::sim

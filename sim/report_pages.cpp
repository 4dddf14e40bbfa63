// Reports of rule-breaking auctions: the item's reviews page with the site's report form and
// the answer to that form, and the guideline report form check.html with its answer. Both
// forms are only taken from a signed-in user; every report taken is recorded.

#include <array>
#include <optional>
#include <string>

#include "core/site_addresses.h"
#include "sim/account_page.h"
#include "sim/login_pages.h"
#include "sim/page_families.h"
#include "sim/page_parts.h"
#include "sim/site_page.h"
#include "sim/site_server.h"

namespace sorvikan::sim {

namespace {

// The review form posts to this path on the item-page host. registerReportPages uses the same
// constant, so the form's action and its handler always agree.
constexpr std::string_view kReviewFormPath = "/jp/config/reviews";
// The guideline form's target on the site-top host, shared by checkPage's form action and the
// registration.
constexpr std::string_view kGuidelineFormPath = "/jp/auccheck";
// Longer ids than any the site hands out are no auction; longer reasons are cut.
constexpr std::size_t kMaxAuctionIdBytes = 32;
constexpr std::size_t kMaxReasonBytes = 1000;

struct ReportCategory {
    int code;
    std::string_view name;
};

// The codes are what the review form sends as rating and what reviewReport stores. The page lists
// them in this order, not in code order, and the first entry is the button checked by default.
constexpr std::array<ReportCategory, 6> kCategories{{
    {1005, "海賊版・違法コピー"},
    {1001, "偽ブランド品・模倣品"},
    {1002, "盗品の疑いがある"},
    {1003, "出品が禁止されている物"},
    {1004, "カテゴリ違い"},
    {1006, "その他のガイドライン違反"},
}};

// Matches the posted text against each code's decimal form. "1005" finds the first entry; " 1005",
// "01005" and an empty value give nullptr.
const ReportCategory* categoryOf(std::string_view code) {
    for (const auto& category : kCategories)
        if (code == std::to_string(category.code)) return &category;
    return nullptr;
}

void sendSignInFirst(const PageRequest& request, httplib::Response& response) {
    // Given no status, unlike the 404 and 400 answers. The link points to the login page for
    // request.site.
    sendPage(response,
             accountPage("ログインしてください",
                         "<p>申告するにはログインしてください。</p>\n<p><a href=\"" +
                             htmlEscape(core::loginUrl(request.site)) + "\">ログイン</a></p>\n"));
}

// A deleted auction counts as missing, so both the reviews page and the report's answer give 404
// for it. The title is returned by value.
std::optional<std::string> runningTitle(const PageRequest& request, const std::string& auctionId) {
    return request.state.access([&](const SiteData& data) -> std::optional<std::string> {
        const Auction* auction = data.findAuction(auctionId);
        if (!auction || auction->deleted) return std::nullopt;
        return auction->title;
    });
}

// Shown to anyone; only the form's answer requires a signed-in user.
void reviewsPage(const PageRequest& request, httplib::Response& response) {
    const std::string auctionId = request.param("aID");
    const std::optional<std::string> title = runningTitle(request, auctionId);
    if (!title) {
        sendPage(response, accountPage("評価", "<p>オークションにアクセスできませんでした。</p>\n"),
                 404);
        return;
    }
    // The form posts back to the item-page host and carries the auction id in a hidden field. The
    // id is escaped both in the heading text and in the attribute.
    std::string body =
        "<h2>" + htmlEscape(*title) + "</h2>\n<p>オークションID：" + htmlEscape(auctionId) +
        "</p>\n<p>この商品への評価はまだありません。</p>\n"
        "<table border=0 width=\"100%\"><tr><td bgcolor=\"#eeeeee\">"
        "<b>違反商品として申告する</b></td></tr></table>\n"
        "<p>この商品が次のいずれかに当たると思われる場合は、理由を選んで申告してください。</p>\n"
        "<form method=post action=\"http://" +
        request.site.itemPageHost() + std::string(kReviewFormPath) +
        "\">\n<input type=hidden name=\"aID\" value=\"" + htmlEscape(auctionId) + "\">\n";
    for (const auto& category : kCategories) {
        body += "<input type=radio name=\"rating\" value=\"" + std::to_string(category.code) +
                "\"" + (&category == &kCategories.front() ? " checked" : "") + ">" +
                std::string(category.name) + "<br>\n";
    }
    body += "<input type=submit value=\"申告する\">\n</form>\n";
    sendPage(response, accountPage("評価 - " + *title, body));
}

void reviewReport(const PageRequest& request, httplib::Response& response) {
    // The checks run in order: signed in, auction still there, known reason. A visitor who is not
    // signed in gets the sign-in page before the auction is even looked up.
    const std::optional<std::string> user = signedInUser(request);
    if (!user) return sendSignInFirst(request, response);
    const std::string auctionId = request.param("aID");
    if (!runningTitle(request, auctionId)) {
        sendPage(response,
                 accountPage("違反申告", "<p>オークションにアクセスできませんでした。</p>\n"), 404);
        return;
    }
    const ReportCategory* category = categoryOf(request.param("rating"));
    if (!category) {
        sendPage(response, accountPage("違反申告", "<p>申告の理由を選んでください。</p>\n"), 400);
        return;
    }
    const WallMicros now = request.state.clock().now();
    // The duplicate search and the insert happen in the same access call. The same user, auction
    // and category count once, while another category makes a new report.
    const bool fresh = request.state.access([&](SiteData& data) {
        for (const auto& report : data.reports)
            if (report.auctionId == auctionId && report.userId == *user &&
                report.category == category->code)
                return false;
        ViolationReport& report = data.addReport(now);
        report.auctionId = auctionId;
        report.userId = *user;
        report.category = category->code;
        return true;
    });
    // State is marked changed only when a report was added, so a repeated report leaves it
    // unmarked.
    if (fresh) request.state.markChanged();
    const std::string body = std::string(fresh ? "<p>違反商品の申告を受け付けました。</p>\n"
                                               : "<p>この商品は既に申告済みです。</p>\n") +
                             "<p>オークションID：" + htmlEscape(auctionId) + "<br>\n申告の理由：" +
                             std::string(category->name) + "</p>\n";
    sendPage(response, accountPage("違反申告", body));
}

void checkPage(const SiteServer& server, const PageRequest& request, httplib::Response& response) {
    const std::string title = "ガイドラインに違反すると思われるオークション報告フォーム";
    // The search box comes first: its button belongs to another form, which a form filler
    // looking for the report form's action has to pass by.
    std::string body = "<form action=\"http://" + server.searchHost() +
                       "/jp/search\" method=get>\n<input type=text name=\"p\" size=30>"
                       "<input type=submit value=\"検索\"></form>\n<h1>" +
                       title +
                       "</h1>\n<p>ガイドラインに違反すると思われるオークションのIDと、"
                       "そう思われる理由を入力してください（一度に10件まで）。</p>\n"
                       "<form action=\"http://" +
                       request.site.siteTopHost + std::string(kGuidelineFormPath) +
                       "\" method=post>\n<table border=0 cellpadding=2>\n"
                       "<tr><th></th><th>オークションID</th><th>理由</th></tr>\n";
    // Ten numbered rows, aid1 to aid10 and reason1 to reason10. guidelineReport reads exactly
    // these names.
    for (int k = 1; k <= 10; ++k) {
        const std::string n = std::to_string(k);
        body += "<tr><td>" + n + "</td><td><input type=text name=\"aid" + n +
                "\" size=16></td><td><input type=text name=\"reason" + n +
                "\" size=60></td></tr>\n";
    }
    body += "</table>\n<input type=submit value=\"報告する\">\n</form>\n";
    sendPage(response, accountPage(title, body));
}

void guidelineReport(const PageRequest& request, httplib::Response& response) {
    const std::optional<std::string> user = signedInUser(request);
    if (!user) return sendSignInFirst(request, response);
    const WallMicros now = request.state.clock().now();
    std::string lines;
    int taken = 0;
    // Each row with an id is handled on its own. Empty rows are skipped and add no answer line, so
    // an all-empty form gets the no-id notice.
    for (int k = 1; k <= 10; ++k) {
        const std::string auctionId = request.param("aid" + std::to_string(k));
        if (auctionId.empty()) continue;
        // A browser sends the form in the page's code; one that sends UTF-8 is understood too.
        const std::string rawReason = request.param("reason" + std::to_string(k));
        std::optional<std::string> reason = decodeQueryText(rawReason, request.param("ei"));
        // If the page's code and the ei hint do not fit, UTF-8 is tried. If that fails too, the
        // report keeps an empty reason rather than being refused.
        if (!reason) reason = decodeQueryText(rawReason, "UTF-8");
        // An id over 32 bytes is refused without entering access. Every row that names a live
        // auction adds a report, even when the same user already reported it.
        const bool known =
            auctionId.size() <= kMaxAuctionIdBytes && request.state.access([&](SiteData& data) {
                const Auction* auction = data.findAuction(auctionId);
                if (!auction || auction->deleted) return false;
                ViolationReport& report = data.addReport(now);
                report.auctionId = auctionId;
                report.userId = *user;
                // A reason longer than 1000 bytes is cut at a character boundary.
                report.reason = cutUtf8(reason.value_or(""), kMaxReasonBytes);
                return true;
            });
        taken += known ? 1 : 0;
        // The id is echoed cut to 32 bytes and escaped, so an over-long or unknown id still gets
        // its own answer line.
        lines += "<li>" + htmlEscape(cutUtf8(auctionId, kMaxAuctionIdBytes)) + "：" +
                 (known ? "受け付けました" : "該当するオークションがありません") + "</li>\n";
    }
    // Marked changed once for the whole form, and only if at least one row was taken.
    if (taken > 0) request.state.markChanged();
    std::string body;
    if (lines.empty()) {
        body = "<p>オークションIDが入力されていません。</p>\n";
    } else {
        body = "<p>ご報告ありがとうございました。</p>\n<ul>\n" + lines + "</ul>\n";
    }
    sendPage(response, accountPage("オークション報告", body));
}

}  // namespace

void registerReportPages(SiteServer& server) {
    server.addPage(HostRole::ItemPage, Method::Get, "/jp/show/reviews", reviewsPage);
    server.addPage(HostRole::ItemPage, Method::Post, std::string(kReviewFormPath), reviewReport);
    server.addPage(HostRole::SiteTop, Method::Get, "/html/check.html",
                   [&server](const PageRequest& request, httplib::Response& response) {
                       checkPage(server, request, response);
                   });
    server.addPage(HostRole::SiteTop, Method::Post, std::string(kGuidelineFormPath),
                   guidelineReport);
}

}  // namespace sorvikan::sim

/*
 * Tests, with hand-written pages, the readers and body builders of the bidding steps: the bid form
 * inside an item page's bidder box, the confirmation form and its request body, the below-reserve
 * notice, and the bid request body. siteFormTarget must accept only form actions on the configured
 * site domain. A second group sorts final pages into accepted, refused, sign-in or unrecognised
 * results. It also checks how reviewBidAfterRefresh sets a bid's status from the item's state
 * after a refresh.
 */
#include "site/bid_page_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "core/auc_item.h"
#include "core/cp932.h"
#include "core/cp932_literal.h"
#include "core/text_table.h"
#include "site/bid_job.h"
#include "site/form_target.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;

// The first form sits outside the bidder box, so the reader must pass it and take the form after
// the BIDDER ACTION BOX marker. Attribute names mix upper and lower case.
const std::string kItemPage =
    "<a href=\"/\">top</a><form action=\"/search\"></form>\n"
    "<!-- BIDDER ACTION BOX -->\n<table><tr><td>\n"
    "<FORM method=\"post\" ACTION=\"http://page3.auctions.example.test/jp/config/placebid\">\n"
    "<input type=\"hidden\" name=\".challenge\" value=\"CH1\">\n"
    "<input type=\"hidden\" name=\"ItemID\" value=\"x1\">\n"
    "<input type=\"hidden\" NAME=\"bidType\" VALUE=\"1\">\n</FORM>\n";

// Passing withU as false leaves the u field out entirely, which the reader treats differently from
// an empty u.
std::string confirmPage(const std::string& a, const std::string& u, bool withU = true) {
    std::string page =
        "<form method=\"post\" "
        "action=\"http://page.auctions.example.test/jp/config/placebid_commit\">\n";
    // The body expected below keeps this field order, with a and u last.
    const char* fields[][2] = {{"Partial", ""},   {"itemStyles", ""}, {"ItemID", "x1"},
                               {"login", "taro"}, {"cc", "jp"},       {"Quantity", "1"},
                               {"Bid", "1500"},   {"bidType", "1"}};
    for (auto& f : fields)
        page +=
            "<input type=\"hidden\" name=\"" + std::string(f[0]) + "\" value=\"" + f[1] + "\">\n";
    page += "<input type=\"hidden\" name=\"a\" value=\"" + a + "\">\n";
    if (withU) page += "<input type=\"hidden\" name=\"u\" value=\"" + u + "\">\n";
    return page + "</form>";
}

TEST(BidPageReader, BidFormInTheBidderBox) {
    auto form = readBidForm(kItemPage);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->action, "http://page3.auctions.example.test/jp/config/placebid");
    EXPECT_EQ(form->challenge, "CH1");
    EXPECT_EQ(form->bidType, "1");

    std::string noBox = kItemPage;
    // Replacing the six letters turns the marker into SELLER ACTION BOX, so the page has no bidder
    // box.
    noBox.replace(noBox.find("BIDDER ACTION BOX"), 6, "SELLER");
    EXPECT_FALSE(readBidForm(noBox));
    std::string emptyType = kItemPage;
    // An empty bidType alone is enough to make the whole form unreadable.
    emptyType.replace(emptyType.find("VALUE=\"1\""), 9, "VALUE=\"\"");
    EXPECT_FALSE(readBidForm(emptyType));
}

TEST(BidPageReader, ConfirmationForm) {
    auto form = readConfirmForm(confirmPage("KEY", ""));
    ASSERT_TRUE(form);  // an empty u is fine
    EXPECT_EQ(form->action, "http://page.auctions.example.test/jp/config/placebid_commit");
    EXPECT_EQ(
        confirmRequestBody(*form),
        "Partial=&itemStyles=&ItemID=x1&login=taro&cc=jp&Quantity=1&Bid=1500&bidType=1&a=KEY&u=");
    EXPECT_FALSE(readConfirmForm(confirmPage("", "")));            // a empty
    EXPECT_FALSE(readConfirmForm(confirmPage("KEY", "", false)));  // u missing
    EXPECT_FALSE(readConfirmForm("<p>" + std::string("入札できませんでした。"_sj) + "</p>"));
}

TEST(BidPageReader, BelowReservePrice) {
    const std::string notice =
        "<P>" + std::string("入札額は、出品者が設定した最低落札価格よりも低い金額です。"_sj) +
        "</P>\n<TABLE><TR><TD>" + std::string("最高入札額にするための額："_sj) + "</TD><TD>" +
        std::string("12,500円"_sj) + "</TD></TR></TABLE>";
    // The amount after the label loses its separator and yen sign, so 12,500円 gives 12500.
    EXPECT_EQ(readBelowReservePrice(notice), 12500);
    EXPECT_EQ(readBelowReservePrice("<P>" + std::string("入札を受け付けました。"_sj) + "</P>"),
              std::nullopt);
}

TEST(BidJob, AccountValuesCannotAddFields) {
    SecretString body;
    // The password's & and = are percent-encoded, so it cannot add a Bid field. Fields the caller
    // does not supply, such as itemStyles and md5, are sent empty.
    appendBidRequestBody(body, BidForm{"", "CH", "1"}, "x1", "taro", 1500, "p&Bid=1");
    EXPECT_EQ(body.view(),
              ".challenge=CH&ItemID=x1&itemStyles=&login=taro&cc=jp&md5=&Quantity=1&Bid=1500&"
              "passwd=p%26Bid%3D1&bidType=1");
}

TEST(FormTarget, OnlyTheSitesOwnHosts) {
    core::SiteConfig site;
    site.siteDomain = "example.test";
    struct Case {
        const char* action;
        bool accepted;
    } cases[] = {
        {"http://page.auctions.example.test/jp/config/placebid", true},
        {"http://EXAMPLE.test/x", true},
        {"https://login.example.test/config/login", true},
        {"https://login.example.test:8443/config/login", false},
        {"http://evil.test/x", false},
        {"http://notexample.test/x", false},
        {"http://example.test.evil.test/x", false},
        {"http://user@page.example.test/x", false},
        {"ftp://page.example.test/x", false},
        {"/jp/config/placebid", false},
    };
    // Accepted: the site domain or its subdomains, in any letter case, over http or https, with no
    // port given. Refused: an explicit port, user info, another scheme, a relative path, and names
    // that only share a prefix or suffix with the domain.
    for (const Case& c : cases)
        EXPECT_EQ(siteFormTarget(site, c.action).has_value(), c.accepted) << c.action;
}

}  // namespace
}  // namespace sorvikan::site

namespace sorvikan::site {
namespace {

using namespace sorvikan::core::literals;

// The stand-in's page shapes: its final pages, its refusal page and its login form.
std::string page(std::string_view body) {
    return "<HTML><BODY>" + std::string(body) + "</BODY></HTML>";
}

TEST(FinalPage, AcceptedRefusedOrSignIn) {
    using Kind = FinalPage::Kind;
    struct Case {
        const char* what;
        std::string page;
        Kind kind;
        const char* reason;  // UTF-8; only for refusals
        bool retryable;
    } cases[] = {
        {"leading",
         page(
             "<H1>入札完了</H1><P>入札を受け付けました。</P><P>現在、あなたが最高額入札者です。</P>"_sj),
         Kind::Accepted, "", true},
        {"outbid by an automatic bid",
         page("<P>ほかの入札者の自動入札により、あなたの入札額は上回られました。</P>"_sj),
         Kind::Accepted, "", true},
        {"below the reserve",
         page("<P>入札額は、出品者が設定した最低落札価格よりも低い金額です。</P>"_sj),
         Kind::Accepted, "", true},
        {"ended",
         page(
             "<H1>入札エラー</H1>\n<P><FONT COLOR=\"red\">入札できませんでした。</FONT></P>\n<P>このオークションは終了しています。</P>"_sj),
         Kind::Refused, "このオークションは終了しています。", false},
        {"too low",
         page(
             "<H1>入札エラー</H1>\n<P><FONT COLOR=\"red\">入札できませんでした。</FONT></P>\n<P>入札額が低すぎます。1,100円以上で入札してください。</P>"_sj),
         Kind::Refused, "入札額が低すぎます。1,100円以上で入札してください。", false},
        {"stale form",
         page(
             "<H1>入札エラー</H1>\n<P><FONT COLOR=\"red\">入札できませんでした。</FONT></P>\n<P>ページの有効期限が切れました。</P>"_sj),
         Kind::Refused, "ページの有効期限が切れました。", true},
        {"a refusal without a reason", page("<H1>入札エラー</H1>"_sj), Kind::Refused, "", true},
        {"not signed in as a refusal",
         page("<P>入札できませんでした。</P><P>ログインしてください。</P>"_sj), Kind::SignIn, "",
         true},
        {"the login form",
         page("<form method=\"post\" action=\"http://login.test/config/login?\">"
              "<input type=\"hidden\" name=\".u\" value=\"abc\">"
              "<input type=\"hidden\" name=\".challenge\" value=\"xyz\"></form>"),
         Kind::SignIn, "", true},
        {"unknown wording", page("<P>ありがとうございました。</P>"_sj), Kind::Unrecognised, "",
         true},
    };
    // reason and retryable are compared only for refusals. An ended auction and a too-low amount
    // are not retryable, while an expired form and a refusal with no reason are.
    for (const Case& c : cases) {
        const FinalPage said = readFinalPage(c.page);
        EXPECT_EQ(said.kind, c.kind) << c.what;
        if (c.kind != Kind::Refused) continue;
        // The reason comes back in code page 932 and is converted to UTF-8 for the comparison.
        EXPECT_EQ(core::cp932::toUtf8(said.reason), c.reason) << c.what;
        EXPECT_EQ(said.retryable, c.retryable) << c.what;
    }
    EXPECT_FALSE(isSignInPage(page("<P>入札を受け付けました。</P>"_sj)));
    EXPECT_TRUE(isSignInPage(page("<P>ログインしてください。</P>"_sj)));
}

TEST(BidReview, TheRefreshAfterABidDecidesIt) {
    using S = core::BidStatus;
    struct Case {
        const char* what;
        S before;
        const char* highest;
        std::int32_t price;
        std::int16_t ended;
        S after;
    } cases[] = {
        {"placed and leading", S::Placed, "taro", 1200, 0, S::Placed},
        {"placed, leading at the end", S::Placed, "taro", 1200, 1, S::Won},
        {"placed, outbid by a proxy bid", S::Placed, "jiro", 1600, 0, S::Outbid},
        {"placed, another leads below the amount", S::Placed, "jiro", 1400, 0, S::Failed},
        {"placed, nobody leads", S::Placed, "", 1000, 0, S::Failed},
        {"unknown, the site took it", S::OutcomeUnknown, "taro", 1100, 0, S::Placed},
        {"unknown, the price moved past it", S::OutcomeUnknown, "jiro", 1500, 0, S::Outbid},
        {"unknown, not taken", S::OutcomeUnknown, "jiro", 1200, 0, S::Failed},
        {"outbid, then ended with another", S::Outbid, "jiro", 2000, 1, S::Outbid},
        {"stopped stays stopped", S::Stopped, "jiro", 1200, 0, S::Stopped},
        {"refused stays refused", S::Refused, "", 1000, 0, S::Refused},
    };
    for (const Case& c : cases) {
        // Each case builds a fresh item. The cases compare the price with 1500: another bidder at
        // 1500 or above gives Outbid, and below it gives Failed.
        core::AucItem item(core::AucItemCreation("x1"), nullptr, nullptr);
        item.setReservation(30, 1500);
        item.BidValue = c.before;
        item.HighestBidder = c.highest;
        item.CurrentPrice = c.price;
        item.Ended = c.ended;
        // In these cases Placed and OutcomeUnknown change, Placed with taro leading at the end
        // becomes Won, and Outbid, Stopped and Refused keep their status.
        reviewBidAfterRefresh(item, "taro");
        EXPECT_EQ(item.BidValue, c.after) << c.what;
        // A Failed status must also come with the not-taken message in BidMsg.
        if (c.after == S::Failed) {
            EXPECT_EQ(item.BidMsg, core::text(core::TextId::BidNotTaken)) << c.what;
        }
    }
}

}  // namespace
}  // namespace sorvikan::site

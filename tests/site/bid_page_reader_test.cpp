#include "site/bid_page_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cp932_literal.h"
#include "site/bid_job.h"
#include "site/form_target.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;

const std::string kItemPage =
    "<a href=\"/\">top</a><form action=\"/search\"></form>\n"
    "<!-- BIDDER ACTION BOX -->\n<table><tr><td>\n"
    "<FORM method=\"post\" ACTION=\"http://page3.auctions.example.test/jp/config/placebid\">\n"
    "<input type=\"hidden\" name=\".challenge\" value=\"CH1\">\n"
    "<input type=\"hidden\" name=\"ItemID\" value=\"x1\">\n"
    "<input type=\"hidden\" NAME=\"bidType\" VALUE=\"1\">\n</FORM>\n";

std::string confirmPage(const std::string& a, const std::string& u, bool withU = true) {
    std::string page =
        "<form method=\"post\" "
        "action=\"http://page.auctions.example.test/jp/config/placebid_commit\">\n";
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
    noBox.replace(noBox.find("BIDDER ACTION BOX"), 6, "SELLER");
    EXPECT_FALSE(readBidForm(noBox));
    std::string emptyType = kItemPage;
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
    EXPECT_EQ(readBelowReservePrice(notice), 12500);
    EXPECT_EQ(readBelowReservePrice("<P>" + std::string("入札を受け付けました。"_sj) + "</P>"),
              std::nullopt);
}

TEST(BidJob, AccountValuesCannotAddFields) {
    SecretString body;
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
    for (const Case& c : cases)
        EXPECT_EQ(siteFormTarget(site, c.action).has_value(), c.accepted) << c.action;
}

}  // namespace
}  // namespace sorvikan::site

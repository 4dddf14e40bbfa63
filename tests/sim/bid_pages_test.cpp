/*
 * Tests the bid pages end to end through ProgramSide clients signed in to the simulated site. Each
 * bid goes from the item page's form to a preview post that returns a confirmation form, and then
 * to the confirmation post that places the bid. After each step the tests read the auction and the
 * recorded bids back from the site data to check price, leader, bid count, arrival times and the
 * outcome stored for each stage. The refusal tests run tables of cases, each with a hook that
 * changes the form or the site between two posts, and reset the catalogue and sign-ins before
 * every case. A last test pins which strings parseFormNumber accepts.
 */
#include "sim/bid_pages.h"

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "account_test_support.h"
#include "sim/bid_rules.h"

namespace sorvikan::sim::testing::account {
namespace {

// Every test starts with taro signed in; the sign-in page must show the account's own area.
class BidPagesTest : public AccountSiteTest {
protected:
    void SetUp() override {
        AccountSiteTest::SetUp();
        ASSERT_TRUE(
            contains(taro.login("taro", "tar0-pass").value_or(""), "マイ・オークション"_sj));
    }

    // Returns a copy of the recorded bids, taken under withData.
    std::vector<RecordedBid> recorded() {
        return withData([](SiteData& data) { return data.bids; });
    }

    // The client for account taro, built on the shared site.
    ProgramSide taro{site, "taro"};
};

TEST_F(BidPagesTest, TwoFormsPlaceTheBidAndRecordItsArrival) {
    // The wall times taken before and after the run bound the arrival time of each recorded step.
    const WallMicros before = now();
    BidRun run = runBidJob(taro, "x1001", "taro", 1500, "tar0-pass");
    const WallMicros after = now();
    ASSERT_TRUE(run.preview);
    ASSERT_TRUE(run.final) << core::cp932::toUtf8(*run.preview);
    EXPECT_TRUE(contains(*run.final, "入札を受け付けました"_sj));
    EXPECT_FALSE(contains(*run.final, "最低落札価格よりも低い金額"_sj));

    Auction placed = auction("x1001");
    EXPECT_EQ(placed.highestBidder, "taro");
    // A first bid of 1500 leaves the price at the start price of 1000, and 1500 stays as taro's
    // highest amount.
    EXPECT_EQ(placed.currentPrice, 1000);
    EXPECT_EQ(placed.bidCount, 1);
    ASSERT_FALSE(placed.log.empty());
    EXPECT_EQ(placed.log.back().bidder, "taro");
    EXPECT_EQ(placed.log.back().kind, BidLogEntry::Kind::Bid);

    // Both steps are on record with their arrival, in order, and the control interface shows them.
    std::vector<RecordedBid> bids = recorded();
    // Both the preview and the place step record an entry, and the place step's arrival time is
    // also the time of the log entry.
    ASSERT_EQ(bids.size(), 2u);
    EXPECT_EQ(bids[0].stage, "preview");
    EXPECT_EQ(bids[1].stage, "place");
    EXPECT_EQ(bids[1].outcome, "leading");
    EXPECT_TRUE(bids[1].accepted);
    EXPECT_EQ(bids[1].amount, 1500);
    for (const RecordedBid& bid : bids) {
        EXPECT_GE(bid.arrivalWall, before);
        EXPECT_LE(bid.arrivalWall, after);
    }
    EXPECT_GT(bids[1].arrivalMono, bids[0].arrivalMono);
    EXPECT_EQ(placed.log.back().time, bids[1].arrivalWall);
    // The control route returns the same recorded bids as JSON, with the monotonic arrival time in
    // microseconds.
    auto listed = site.get("auctions.sorvikan.test", "/_control/bids?auction=x1001");
    ASSERT_TRUE(listed);
    auto json = nlohmann::json::parse(listed->body);
    ASSERT_EQ(json["bids"].size(), 2u);
    EXPECT_EQ(json["bids"][1]["arrivalMonoMicros"].get<long long>(), bids[1].arrivalMono);
    EXPECT_EQ(json["bids"][1]["outcome"], "leading");

    // A second bidder meets taro's automatic bid.
    ProgramSide hanako(site, "hanako");
    ASSERT_TRUE(hanako.login("hanako", "h&na ko%"));
    // Hanako's 1200 is below taro's 1500, so taro's automatic bid moves the price one step of 100
    // past it, to 1300.
    run = runBidJob(hanako, "x1001", "hanako", 1200, "h&na ko%");
    ASSERT_TRUE(run.final);
    EXPECT_TRUE(contains(*run.final, "上回られました"_sj));
    EXPECT_EQ(auction("x1001").currentPrice, 1300);
    EXPECT_EQ(auction("x1001").highestBidder, "taro");
    EXPECT_EQ(recorded().back().outcome, "outbid");
}

TEST_F(BidPagesTest, BelowTheReserveTheFinalPageGivesTheNewPrice) {
    withData([](SiteData& data) { data.findAuction("x1002")->reservePrice = 5000; });
    // With a 5000 reserve, a 3000 bid is shown in full as the price, and the final page gives that
    // amount after its label.
    BidRun run = runBidJob(taro, "x1002", "taro", 3000, "tar0-pass");
    ASSERT_TRUE(run.final);
    // What the bid job's end reads from the final page.
    site::PageCursor cursor(*run.final, true);
    ASSERT_TRUE(cursor.Find("最低落札価格よりも低い金額"_sj));
    std::string run_;
    ASSERT_TRUE(cursor.FindText(">最高入札額にするための額："_sj, run_));
    std::int32_t price = -1;
    ASSERT_TRUE(site::ParseYen(run_, price));
    EXPECT_EQ(price, 3000);
    EXPECT_EQ(auction("x1002").currentPrice, price);
    EXPECT_EQ(recorded().back().outcome, "below-reserve");

    // Reaching the reserve ends the notice.
    run = runBidJob(taro, "x1002", "taro", 6000, "tar0-pass");
    ASSERT_TRUE(run.final);
    EXPECT_FALSE(contains(*run.final, "最低落札価格よりも低い金額"_sj));
    EXPECT_EQ(auction("x1002").currentPrice, 5000);
}

TEST_F(BidPagesTest, ALateBidExtendsTheAuction) {
    // An end two minutes away falls inside the extension window; x1004 is listed without extension
    // as a control.
    const WallMicros end = now() + 2 * 60 * kMicrosPerSecond;
    withData([&](SiteData& data) {
        data.findAuction("x1003")->endTime = end;
        data.findAuction("x1004")->endTime = end;
        data.findAuction("x1004")->autoExtension = false;
    });
    BidRun run = runBidJob(taro, "x1003", "taro", 1000, "tar0-pass");
    ASSERT_TRUE(run.final);
    // The first bid sets the start price: the price did not rise, nothing moves.
    EXPECT_EQ(auction("x1003").endTime, end);
    ProgramSide hanako(site, "hanako");
    ASSERT_TRUE(hanako.login("hanako", "h&na ko%"));
    // Hanako's 2000 raises the price above the start, so the end moves back by kExtensionLength.
    run = runBidJob(hanako, "x1003", "hanako", 2000, "h&na ko%");
    ASSERT_TRUE(run.final);
    EXPECT_TRUE(contains(*run.final, "終了時間が延長されました"_sj));
    EXPECT_EQ(auction("x1003").endTime, end + kExtensionLength);

    ASSERT_TRUE(runBidJob(taro, "x1004", "taro", 1000, "tar0-pass").final);
    ASSERT_TRUE(runBidJob(hanako, "x1004", "hanako", 2000, "h&na ko%").final);
    EXPECT_EQ(auction("x1004").endTime, end);
}

// Each case posts the item page's form with one fault, expects no confirmation form, an optional
// error text and a refusal outcome, and checks that x1001 still has no bids.
TEST_F(BidPagesTest, PreviewRefusals) {
    ProgramSide seller(site, "seller1");
    ASSERT_TRUE(
        contains(seller.login("seller1", "sell-pass").value_or(""), "マイ・オークション"_sj));
    ProgramSide stranger(site, "nobody");
    struct Case {
        const char* what;
        ProgramSide* program;
        std::string userId;
        std::string amount;
        // Runs between reading the item page and posting the bid form.
        std::function<void(BidForm&)> meanwhile;
        std::string expectedText;  // UTF-8; empty for none
        std::string outcome;
    };
    // The hook for cases that need nothing changed between reading the form and posting it.
    auto noChange = [](BidForm&) {};
    const Case cases[] = {
        {"not signed in", &stranger, "nobody", "1500", noChange, "", "not-signed-in"},
        {"below the start price", &taro, "taro", "900", noChange, "1,000円以上", "too-low"},
        {"another account's name", &taro, "hanako", "1500", noChange, "一致しません",
         "wrong-account"},
        {"not a number", &taro, "taro", "15O0", noChange, "入札額が正しくありません", "bad-amount"},
        {"negative", &taro, "taro", "-1500", noChange, "入札額が正しくありません", "bad-amount"},
        {"own auction", &seller, "seller1", "1500", noChange, "出品したオークション",
         "own-auction"},
        {"made-up challenge", &taro, "taro", "1500",
         [](BidForm& form) { form.challenge = "0123456789abcdefABCDEF01"; }, "有効期限",
         "stale-form"},
        {"another auction's challenge", &taro, "taro", "1500",
         [&](BidForm& form) {
             // A real challenge, but one issued on x1002's item page, so it does not fit a bid on
             // x1001.
             form.challenge =
                 readBidForm(taro.get(core::itemPageUrl(taro.config(), "x1002", 0)).value_or(""))
                     ->challenge;
         },
         "有効期限", "stale-form"},
        {"ended meanwhile", &taro, "taro", "1500",
         [&](BidForm&) {
             // Ends the auction after its form was read, so the form is current but the auction is
             // closed.
             withData([&](SiteData& data) { data.findAuction("x1001")->endTime = now() - 1; });
         },
         "終了しています", "ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting the catalogue restores x1001 before each case, for example its end time after
        // the "ended meanwhile" case.
        site.server().setCatalogue(accountCatalogue(now()));
        ASSERT_TRUE(
            contains(taro.login("taro", "tar0-pass").value_or(""), "マイ・オークション"_sj));
        ASSERT_TRUE(
            contains(seller.login("seller1", "sell-pass").value_or(""), "マイ・オークション"_sj));
        // The page is fetched by the case's own client, so the stranger's form comes from a
        // session that never signed in.
        auto item = c.program->get(core::itemPageUrl(taro.config(), "x1001", 0));
        ASSERT_TRUE(item);
        auto form = readBidForm(*item);
        ASSERT_TRUE(form);
        c.meanwhile(*form);
        auto page = c.program->post(form->action, form->body("x1001", c.userId, c.amount, "pw"));
        ASSERT_TRUE(page);
        // The bid job finds no confirmation form and stops there.
        EXPECT_FALSE(readConfirmForm(*page));
        if (!c.expectedText.empty()) {
            EXPECT_TRUE(contains(core::cp932::toUtf8(*page), c.expectedText))
                << core::cp932::toUtf8(*page);
        }
        std::vector<RecordedBid> bids = recorded();
        ASSERT_FALSE(bids.empty());
        EXPECT_EQ(bids.back().outcome, c.outcome);
        EXPECT_FALSE(bids.back().accepted);
        EXPECT_EQ(auction("x1001").bidCount, 0);
    }
}

// Posting the same preview body twice gives a confirmation only once; the replay is recorded as
// stale-form.
TEST_F(BidPagesTest, EachBidFormAnswersOnce) {
    auto item = taro.get(core::itemPageUrl(taro.config(), "x1001", 0));
    ASSERT_TRUE(item);
    auto form = readBidForm(*item);
    ASSERT_TRUE(form);
    const std::string body = form->body("x1001", "taro", "1500", "pw");
    ASSERT_TRUE(readConfirmForm(taro.post(form->action, body).value_or("")));
    auto again = taro.post(form->action, body);
    ASSERT_TRUE(again);
    EXPECT_FALSE(readConfirmForm(*again));
    EXPECT_EQ(recorded().back().outcome, "stale-form");
}

// Each case takes a valid confirmation for taro's 4000 and tampers with it or with the site before
// posting it, then expects a refusal with an unchanged bid count.
TEST_F(BidPagesTest, ConfirmationRefusals) {
    ProgramSide hanako(site, "hanako");
    struct Case {
        const char* what;
        // Runs between the preview and the confirmation's post.
        std::function<void(ConfirmForm&)> meanwhile;
        std::string expectedText;
        std::string outcome;
    };
    // The cases treat values[6] as the amount, values[7] as the bid type and values[8] as the
    // confirmation key, which matches the outcomes they expect.
    const Case cases[] = {
        {"amount changed", [](ConfirmForm& form) { form.values[6] = "150000"; }, "一致しません",
         "mismatch"},
        {"bid type changed", [](ConfirmForm& form) { form.values[7] = "9"; }, "一致しません",
         "mismatch"},
        {"unknown confirmation", [](ConfirmForm& form) { form.values[8] = "nothing-like-it"; },
         "有効期限", "stale-form"},
        {"confirmed too late",
         [&](ConfirmForm&) {
             // Moving the site clock forward by the full confirmation lifetime makes the
             // confirmation expired.
             state().clock().shift(std::chrono::microseconds(kBidConfirmLifetime));
         },
         "有効期限", "stale-form"},
        {"overtaken meanwhile",
         [&](ConfirmForm&) {
             // Hanako's first bid leads at 1000 and the raise to 9000 leaves the price there, so
             // the price is set to 4100 directly; the minimum then becomes 4100 + 100 = 4200,
             // above taro's 4000.
             ASSERT_TRUE(runBidJob(hanako, "x1001", "hanako", 4500, "h&na ko%").final);
             ASSERT_TRUE(runBidJob(hanako, "x1001", "hanako", 9000, "h&na ko%").final);
             withData([&](SiteData& data) { data.findAuction("x1001")->currentPrice = 4100; });
         },
         "4,200円以上", "too-low"},
        {"ended meanwhile",
         [&](ConfirmForm&) {
             withData([&](SiteData& data) { data.findAuction("x1001")->endTime = now() - 1; });
         },
         "終了しています", "ended"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        site.server().setCatalogue(accountCatalogue(now()));
        ASSERT_TRUE(
            contains(taro.login("taro", "tar0-pass").value_or(""), "マイ・オークション"_sj));
        ASSERT_TRUE(
            contains(hanako.login("hanako", "h&na ko%").value_or(""), "マイ・オークション"_sj));
        auto item = taro.get(core::itemPageUrl(taro.config(), "x1001", 0));
        auto form = readBidForm(item.value_or(""));
        ASSERT_TRUE(form);
        auto confirm = readConfirmForm(
            taro.post(form->action, form->body("x1001", "taro", "4000", "pw")).value_or(""));
        ASSERT_TRUE(confirm);
        c.meanwhile(*confirm);
        // Taken after the hook, because the "overtaken" case adds hanako's bids first.
        const int countBefore = auction("x1001").bidCount;
        auto page = taro.post(confirm->action, confirm->body());
        ASSERT_TRUE(page);
        EXPECT_TRUE(contains(core::cp932::toUtf8(*page), c.expectedText))
            << core::cp932::toUtf8(*page);
        EXPECT_FALSE(contains(*page, "入札を受け付けました"_sj));
        EXPECT_EQ(recorded().back().outcome, c.outcome);
        EXPECT_EQ(auction("x1001").bidCount, countBefore);
    }

    // A confirmation posted twice places one bid.
    site.server().setCatalogue(accountCatalogue(now()));
    ASSERT_TRUE(contains(taro.login("taro", "tar0-pass").value_or(""), "マイ・オークション"_sj));
    auto form = readBidForm(taro.get(core::itemPageUrl(taro.config(), "x1001", 0)).value_or(""));
    ASSERT_TRUE(form);
    auto confirm = readConfirmForm(
        taro.post(form->action, form->body("x1001", "taro", "4000", "pw")).value_or(""));
    ASSERT_TRUE(confirm);
    EXPECT_TRUE(contains(taro.post(confirm->action, confirm->body()).value_or(""),
                         "入札を受け付けました"_sj));
    EXPECT_FALSE(contains(taro.post(confirm->action, confirm->body()).value_or(""),
                          "入札を受け付けました"_sj));
    EXPECT_EQ(recorded().back().outcome, "stale-form");
    EXPECT_EQ(auction("x1001").bidCount, 1);
}

TEST_F(BidPagesTest, BrowserPostsTheItemPageFormAsItIs) {
    // A browser sends the form's own fields: no bidder name, no password.
    auto item = taro.get(core::itemPageUrl(taro.config(), "x1001", 0));
    auto form = readBidForm(item.value_or(""));
    ASSERT_TRUE(form);
    // Sends only the form's own fields, with no bidder name or password; the confirmation fills in
    // the signed-in account, taro, at values[3].
    auto preview = taro.post(
        form->action, ".challenge=" + form->challenge +
                          "&ItemID=x1001&cc=jp&Bid=1200&Quantity=1&bidType=" + form->bidType);
    auto confirm = readConfirmForm(preview.value_or(""));
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->values[3], "taro");
    EXPECT_TRUE(contains(taro.post(confirm->action, confirm->body()).value_or(""),
                         "入札を受け付けました"_sj));
    EXPECT_EQ(auction("x1001").highestBidder, "taro");
}

// Only plain ASCII digits pass: the largest accepted case has nine digits, the ten-digit one is
// refused, and signs, spaces, commas, decimals and a full-width zero are refused too.
TEST(FormNumbers, OnlyPlainDigits) {
    const std::pair<const char*, std::optional<int>> cases[] = {
        {"1500", 1500},           {"0", 0},
        {"999999999", 999999999}, {"1000000000", std::nullopt},
        {"", std::nullopt},       {"-1", std::nullopt},
        {"+1", std::nullopt},     {"1 500", std::nullopt},
        {"1,500", std::nullopt},  {"15.0", std::nullopt},
        {"０", std::nullopt},
    };
    for (auto [text, value] : cases) EXPECT_EQ(parseFormNumber(text), value) << text;
}

}  // namespace
}  // namespace sorvikan::sim::testing::account

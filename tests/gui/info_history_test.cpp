// The detailed bid history and the bidder analysis against the stand-in site: the logs of the
// selected auctions, read through all their pages, shown one at a time and counted per bidder.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "info_test_support.h"
#include "ui/bidding/progress_window.h"
#include "ui/command_ids.h"
#include "ui/info/dlg_bid_hist_detail.h"
#include "ui/info/dlg_check_whooper.h"
#include "ui/qt_text.h"

namespace sorvikan::infotest {
namespace {

using tools::BidHistoryTable;

// Site catalogue as JSON: three ended auctions (negative endsInSeconds), h1 with an automatic bid,
// h2 with a cancel and a buy-now, h3 with a log long enough to need two pages.
std::string catalogue() {
    // h3's log runs over two pages (fifty lines to a page).
    std::string longLog = R"({"kind": "start", "amount": 100, "secondsAgo": 90000})";
    // Odd i bids as dave and even i as alice; amounts run 110, 120, ... 700 and secondsAgo drops
    // by 60 each step, so the sixty bids run oldest to newest after the start line, 61 lines in
    // all.
    for (int i = 1; i <= 60; ++i)
        longLog += std::string(R"(, {"kind": "bid", "bidder": ")") + (i % 2 ? "dave" : "alice") +
                   R"(", "amount": )" + std::to_string(100 + i * 10) + R"(, "secondsAgo": )" +
                   std::to_string(80000 - i * 60) + "}";
    return R"({
  "sellers": [{"id": "seller1", "rating": 10}],
  "auctions": [
    {"id": "h1", "title": "履歴一", "seller": "seller1", "startPrice": 1000, "currentPrice": 1500,
     "highestBidder": "alice", "endsInSeconds": -600,
     "log": [{"kind": "start", "amount": 1000, "secondsAgo": 86400},
             {"kind": "bid", "bidder": "alice", "amount": 1200, "secondsAgo": 7200},
             {"kind": "auto", "bidder": "bob", "amount": 1300, "secondsAgo": 7100},
             {"kind": "bid", "bidder": "alice", "amount": 1500, "secondsAgo": 3600}]},
    {"id": "h2", "title": "履歴二", "seller": "seller1", "startPrice": 2000, "currentPrice": 5000,
     "highestBidder": "carol", "endsInSeconds": -600,
     "log": [{"kind": "start", "amount": 2000, "secondsAgo": 86400},
             {"kind": "bid", "bidder": "alice", "amount": 2000, "secondsAgo": 7200},
             {"kind": "cancel", "bidder": "alice", "amount": 2000, "secondsAgo": 7000},
             {"kind": "buynow", "bidder": "carol", "amount": 5000, "secondsAgo": 3600}]},
    {"id": "h3", "title": "履歴三", "seller": "seller1", "startPrice": 100, "currentPrice": 700,
     "highestBidder": "dave", "endsInSeconds": -600, "log": [)" +
           longLog + R"(]}
  ]
})";
}

class InfoHistory : public InfoFixture {
protected:
    // Starts the site with the catalogue, points the program at its port, adds the same three
    // auctions to the document as ended with the winners the site gives, and only then opens the
    // window.
    void SetUp() override {
        site_ = std::make_unique<StandInSite>(catalogue());
        ASSERT_TRUE(site_->ok()) << site_->error();
        connect(site_->port());
        for (const auto& [id, title, winner] :
             {std::tuple{"h1", "履歴一", "alice"}, std::tuple{"h2", "履歴二", "carol"},
              std::tuple{"h3", "履歴三", "dave"}}) {
            // Titles go through toEngine so the document holds them in the engine's text form.
            core::AucItem& item = addAuction(id, ui::toEngine(QString::fromUtf8(title)));
            item.Ended = 1;
            item.HighestBidder = winner;
        }
        open();
    }

    // Held by the fixture so the site keeps serving for the whole test.
    std::unique_ptr<StandInSite> site_;
};

// Header texts of every column, the date column included.
QStringList headerTexts(const QTableWidget& table) {
    QStringList headers;
    for (int c = 0; c < table.columnCount(); ++c) headers << table.horizontalHeaderItem(c)->text();
    return headers;
}

// Starts at column 1 so the date column, whose times depend on when the test runs, stays out of
// the comparisons.
QStringList rowTexts(const QTableWidget& table, int row) {
    QStringList cells;
    for (int c = 1; c < table.columnCount(); ++c) cells << table.item(row, c)->text();
    return cells;
}

TEST_F(InfoHistory, DetailedHistoryShowsEachAuctionsLogByBidder) {
    select({"h1", "h2", "h3"});
    struct Seen {
        QString caption;
        QStringList headers;
        std::vector<QStringList> rows;
        std::vector<QColor> colours;
        bool previous = false;
        bool next = false;
    };
    std::vector<Seen> seen;
    // Runs when the history dialog is shown: reads the first auction, then presses next twice,
    // recording for each the caption, headers, rows, column-1 colours and whether previous and
    // next are enabled.
    ui::DialogRunner::setNextAction([&](QDialog& dialog) {
        auto& detail = dynamic_cast<ui::DlgBidHistDetail&>(dialog);
        EXPECT_EQ(detail.windowTitle(), QStringLiteral("詳細な入札履歴"));
        for (int i = 0; i < 3; ++i) {
            if (i > 0) detail.nextButton().click();
            Seen s;
            s.caption = detail.caption().text();
            s.headers = headerTexts(detail.table());
            for (int r = 0; r < detail.table().rowCount(); ++r) {
                s.rows.push_back(rowTexts(detail.table(), r));
                // Only column 1's text colour is recorded for each row.
                s.colours.push_back(detail.table().item(r, 1)->foreground().color());
            }
            s.previous = detail.previousButton().isEnabled();
            s.next = detail.nextButton().isEnabled();
            seen.push_back(s);
        }
        // Back to the first: the surplus columns of the longer history go.
        detail.previousButton().click();
        // Two presses from the third auction lead back to the first, where previous must be
        // disabled.
        detail.previousButton().click();
        EXPECT_EQ(detail.table().columnCount(), 4);
        EXPECT_FALSE(detail.previousButton().isEnabled());
    });
    window->commands().trigger(ui::cmd::BidHistory);
    // One dialog serves all three auctions, not one per auction.
    ASSERT_EQ(dialogsShown(), 1);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty())
        << ui::MessageBox::shown().join(u'\n').toStdString();
    ASSERT_EQ(seen.size(), 3u);

    // The caption is position, total and title.
    EXPECT_EQ(seen[0].caption, QStringLiteral("1/3 履歴一"));
    // The start line has no bidder: its column has no name and shows the type's name.
    EXPECT_EQ(seen[0].headers, (QStringList{QStringLiteral("日時"), QString(),
                                            QStringLiteral("alice"), QStringLiteral("bob")}));
    // h1's columns after the date are the unnamed start column, alice and bob; each bid sits in
    // its bidder's column with thousands separators, and the start line puts its type's name in
    // the unnamed column.
    const std::vector<QStringList> h1 = {{QStringLiteral("開始"), QString(), QString()},
                                         {QString(), QStringLiteral("1,200"), QString()},
                                         {QString(), QString(), QStringLiteral("1,300")},
                                         {QString(), QStringLiteral("1,500"), QString()}};
    EXPECT_EQ(seen[0].rows, h1);
    const QColor black(0, 0, 0), red(255, 0, 0), blue(0, 0, 255);
    // In h1 the start line and bob's automatic bid are black and alice's two bids red.
    EXPECT_EQ(seen[0].colours, (std::vector<QColor>{black, red, black, red}));
    EXPECT_FALSE(seen[0].previous);
    EXPECT_TRUE(seen[0].next);

    EXPECT_EQ(seen[1].caption, QStringLiteral("2/3 履歴二"));
    // The cancel line shows a word in alice's column instead of an amount; alice's bid and cancel
    // are red and carol's buy-now blue.
    EXPECT_EQ(seen[1].rows[2], (QStringList{QString(), QStringLiteral("取消"), QString()}));
    EXPECT_EQ(seen[1].colours, (std::vector<QColor>{black, red, red, blue}));
    // The middle auction has neighbours on both sides.
    EXPECT_TRUE(seen[1].previous && seen[1].next);

    // Both pages of the long log: the start and sixty bids.
    EXPECT_EQ(seen[2].caption, QStringLiteral("3/3 履歴三"));
    // Start plus sixty bids means both pages of fifty were read; the headers are the date, the
    // unnamed column, dave and alice.
    EXPECT_EQ(seen[2].rows.size(), 61u);
    EXPECT_EQ(seen[2].headers.size(), 4);
    EXPECT_TRUE(seen[2].previous);
    EXPECT_FALSE(seen[2].next);
}

// Even rows white, odd rows light cyan, selected rows the selection blue; on a selected row black
// text turns white while red and blue keep their colour.
TEST(InfoHistoryColours, RowsAlternateAndTheSelectionKeepsRedAndBlue) {
    using ui::DlgBidHistDetail;
    EXPECT_EQ(DlgBidHistDetail::background(0, false), QColor(255, 255, 255));
    EXPECT_EQ(DlgBidHistDetail::background(1, false), QColor(220, 255, 255));
    EXPECT_EQ(DlgBidHistDetail::background(1, true), QColor(49, 106, 197));
    EXPECT_EQ(DlgBidHistDetail::textColour(BidHistoryTable::Colour::Black, true),
              QColor(255, 255, 255));
    EXPECT_EQ(DlgBidHistDetail::textColour(BidHistoryTable::Colour::Red, true), QColor(255, 0, 0));
    EXPECT_EQ(DlgBidHistDetail::textColour(BidHistoryTable::Colour::Blue, true), QColor(0, 0, 255));
}

TEST_F(InfoHistory, AnalysisCountsBiddersOverTheSelectedAuctions) {
    select({"h1", "h2", "h3"});
    std::vector<std::vector<QStringList>> orders;
    QString count;
    // Reads the count and the three columns (bidder, auctions bid in, auctions not won) three
    // times: as first shown, then after one and after two clicks on the third column.
    ui::DialogRunner::setNextAction([&](QDialog& dialog) {
        auto& analysis = dynamic_cast<ui::DlgCheckWhooper&>(dialog);
        EXPECT_EQ(analysis.windowTitle(), QStringLiteral("入札者分析"));
        count = analysis.countText().text();
        auto rows = [&] {
            std::vector<QStringList> out;
            for (int r = 0; r < analysis.table().rowCount(); ++r)
                out.push_back({analysis.table().item(r, 0)->text(),
                               analysis.table().item(r, 1)->text(),
                               analysis.table().item(r, 2)->text()});
            return out;
        };
        orders.push_back(rows());
        analysis.clickColumn(2);  // auctions not won, ascending
        orders.push_back(rows());
        analysis.clickColumn(2);  // the same column again: descending
        orders.push_back(rows());
    });
    window->commands().trigger(ui::cmd::BidderAnalysis);
    ASSERT_EQ(dialogsShown(), 1);
    EXPECT_EQ(count, QStringLiteral("オークション件数：3"));
    // alice bid in all three and won one; carol and dave won theirs; bob lost his.
    const std::vector<QStringList> byId = {
        {QStringLiteral("alice"), QStringLiteral("3"), QStringLiteral("2")},
        {QStringLiteral("bob"), QStringLiteral("1"), QStringLiteral("1")},
        {QStringLiteral("carol"), QStringLiteral("1"), QStringLiteral("0")},
        {QStringLiteral("dave"), QStringLiteral("1"), QStringLiteral("0")}};
    ASSERT_EQ(orders.size(), 3u);
    // First shown sorted by bidder id.
    EXPECT_EQ(orders[0], byId);
    // Ascending by auctions not won: a zero row first and alice, with two, last.
    EXPECT_EQ(orders[1].front()[2], QStringLiteral("0"));
    EXPECT_EQ(orders[1].back(), byId[0]);
    // Descending: alice first and a zero row last; the order among the zero rows is not checked,
    // so only the ends are compared.
    EXPECT_EQ(orders[2].front(), byId[0]);
    EXPECT_EQ(orders[2].back()[2], QStringLiteral("0"));
}

TEST_F(InfoHistory, AnAuctionWhoseLogCannotBeReadIsNamedAndTheOthersShown) {
    // gone1 exists only in the document, not in the site's catalogue, so its history cannot be
    // fetched.
    addAuction("gone1", "なし");
    // Rebuild so the new auction is in the view and can be selected.
    window->model().rebuild();
    select({"h1", "gone1"});
    int rows = 0;
    ui::DialogRunner::setNextAction([&](QDialog& dialog) {
        rows = dynamic_cast<ui::DlgCheckWhooper&>(dialog).table().rowCount();
    });
    window->commands().trigger(ui::cmd::BidderAnalysis);
    // One message names the missing auction, and the dialog still opens with what was read.
    ASSERT_EQ(ui::MessageBox::shown().size(), 1);
    EXPECT_TRUE(
        ui::MessageBox::shown()[0].startsWith(ui::uiText(core::TextId::SomeHistoriesMissing)));
    EXPECT_TRUE(ui::MessageBox::shown()[0].contains(QStringLiteral("gone1")));
    EXPECT_EQ(dialogsShown(), 1);
    EXPECT_EQ(rows, 2);  // alice and bob of h1
}

TEST_F(InfoHistory, CancellingTheProgressWindowShowsNothing) {
    select({"h1", "h2", "h3"});
    bool cancelled = false;
    // The first chance the window gives: the user presses "キャンセル" at once.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* progress = dynamic_cast<ui::ProgressWindow*>(top);
                progress && progress->isVisible()) {
                progress->cancel();
                cancelled = true;
            }
        }
    });
    window->commands().trigger(ui::cmd::BidHistory);
    // Shows the cancel really happened, so the missing dialog comes from it and not from an early
    // failure.
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

TEST_F(InfoHistory, WithoutASelectionNothingIsFetched) {
    QAction* action = window->commands().action(ui::cmd::BidHistory);
    window->commands().updateAll();
    // With nothing selected the command is disabled; triggering both commands anyway must still
    // open nothing and show nothing.
    EXPECT_FALSE(action->isEnabled());
    window->commands().trigger(ui::cmd::BidHistory);
    window->commands().trigger(ui::cmd::BidderAnalysis);
    EXPECT_EQ(dialogsShown(), 0);
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

}  // namespace
}  // namespace sorvikan::infotest

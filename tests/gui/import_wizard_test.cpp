// The import wizard against the stand-in site: the fetch page with its page limit, stop and
// retry; the choice of auctions; the take-in filter page; and the import after finishing on
// each page, with the take-in filter judging the new auctions as their pages arrive.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTreeWidget>
#include <algorithm>

#include "core/cp932.h"
#include "import_support.h"
#include "tools/take_in_import.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/dialogs/history_combo_box.h"
#include "ui/imports/dlg_take_in_wizard.h"
#include "ui/imports/take_in_progress_window.h"
#include "ui/message_box.h"

using namespace sorvikan;
using importtest::importAuctionId;
using importtest::waitUntil;
using ui::DlgTakeInWizard;
using ui::TakeInProgressWindow;

namespace {

// The destructor also removes the progress observer, so it cannot run in a later test.
class ImportWizardTest : public ::testing::Test, public importtest::SiteWindow {
protected:
    ImportWizardTest() { ui::MessageBox::clearShown(); }
    ~ImportWizardTest() override {
        ui::DialogRunner::clearActions();
        TakeInProgressWindow::setObserver({});
    }

    // The fetch begins as the wizard is built, which is why the tests can read the start page's
    // running text right away.
    std::unique_ptr<DlgTakeInWizard> wizard(std::vector<std::string> addresses) {
        return std::make_unique<DlgTakeInWizard>(net::ConnectionInfo{m_clients, "", nullptr},
                                                 m_config, std::move(addresses), m_doc.blacklist(),
                                                 m_settings);
    }
    // Returns false if the start page is still polling at the 30-second limit of waitUntil.
    static bool fetched(DlgTakeInWizard& w) {
        return waitUntil([&] { return !w.startPage().pollRunning(); });
    }
    // Column 3 holds the auction id; the tests compare it with ids from importAuctionId.
    static std::vector<std::string> rowIds(QTreeWidget& list, int column = 3) {
        std::vector<std::string> ids;
        for (int i = 0; i < list.topLevelItemCount(); ++i)
            ids.push_back(list.topLevelItem(i)->text(column).toStdString());
        return ids;
    }
    // Marker rows are skipped and the ids are sorted; the zero padding makes x001 to x025 sort in
    // number order.
    std::vector<std::string> docIds() {
        std::vector<std::string> ids;
        for (const core::AucItem* item : m_doc.auctions())
            if (!item->isMarker()) ids.push_back(item->AuctionId);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Both ends are included: range(5, 9) gives x005 to x009.
    static std::vector<std::string> range(int first, int last) {
        std::vector<std::string> ids;
        for (int i = first; i <= last; ++i) ids.push_back(importAuctionId(i));
        return ids;
    }
};

// The stored page limit decides the slider position: 0 gives 17 ("制限なし"), 7 gives 6, 12 gives 9,
// and both 200 and 500 give 16. Positions can be shared, so the text shows the stored number
// itself, not the slider's value.
TEST_F(ImportWizardTest, StoredPageLimitPlacesTheSlider) {
    ASSERT_TRUE(m_site.started());
    struct Case {
        int stored;
        int position;
        const char* shown;
    };
    // The stored limit itself stays in force until the slider is moved.
    const Case cases[] = {
        {0, 17, "制限なし"}, {200, 16, "200"}, {7, 6, "7"}, {12, 9, "12"}, {500, 16, "500"}};
    for (const Case& c : cases) {
        m_settings.setInt("DlgTakeInWizStart", "MaxPages", c.stored);
        auto w = wizard({search(25)});
        EXPECT_EQ(w->startPage().slider().value(), c.position) << c.stored;
        EXPECT_EQ(w->startPage().limitText(), QString::fromUtf8(c.shown)) << c.stored;
        // Each wizard is left to finish its fetch before it goes, so no fetch is still running
        // into the next case.
        ASSERT_TRUE(fetched(*w));
    }
    // Moving the slider changes the limit at once; it is stored when the wizard goes.
    auto w = wizard({search(25)});
    // Position 14 reads as 50. That limit is written to the settings only when the wizard is
    // destroyed.
    w->startPage().slider().setValue(14);
    EXPECT_EQ(w->startPage().limitText(), QStringLiteral("50"));
    ASSERT_TRUE(fetched(*w));
    w.reset();
    EXPECT_EQ(m_settings.getInt("DlgTakeInWizStart", "MaxPages", -1), 50);
}

// While the fetch runs, Next and Finish are off and Stop is on. When it ends, Stop is off and
// Retry, Next and Finish are on. Back stays off on the first page. search(4) over 25 auctions ends
// on page 7.
TEST_F(ImportWizardTest, FetchShowsItsProgressAndLetsTheUserGoOn) {
    ASSERT_TRUE(m_site.started());
    auto w = wizard({search(4)});
    EXPECT_EQ(w->startPage().runningText(),
              QStringLiteral("オークション一覧ページを取得中です・・・"));
    EXPECT_FALSE(w->nextButton().isEnabled());
    EXPECT_FALSE(w->finishButton().isEnabled());
    EXPECT_TRUE(w->startPage().stopButton().isEnabled());
    EXPECT_FALSE(w->startPage().retryButton().isEnabled());
    ASSERT_TRUE(fetched(*w));
    EXPECT_EQ(w->startPage().runningText(), QString());
    EXPECT_EQ(w->startPage().foundText(), QStringLiteral("25 件 のオークションが認識されました。"));
    EXPECT_EQ(w->startPage().resultText(), QStringLiteral("正常終了"));
    EXPECT_EQ(w->startPage().progressText(), QStringLiteral("7 ページ目（約25件）"));
    EXPECT_FALSE(w->startPage().stopButton().isEnabled());
    EXPECT_TRUE(w->startPage().retryButton().isEnabled());
    EXPECT_FALSE(w->backButton().isEnabled());
    EXPECT_TRUE(w->nextButton().isEnabled());
    EXPECT_TRUE(w->finishButton().isEnabled());

    // Going back to the start page keeps what was found; nothing is fetched again.
    w->next();
    EXPECT_EQ(w->currentIndex(), 1);
    EXPECT_TRUE(w->backButton().isEnabled());
    w->back();
    EXPECT_EQ(w->currentIndex(), 0);
    EXPECT_FALSE(w->startPage().pollRunning());
    EXPECT_EQ(w->startPage().found().size(), 25u);
    EXPECT_EQ(w->startPage().resultText(), QStringLiteral("正常終了"));
}

TEST_F(ImportWizardTest, StopEarlyKeepsWhatWasFoundAndRetryStartsAgain) {
    ASSERT_TRUE(m_site.started());
    // Every search page is delayed by 150 ms, so the fetch is slow enough to stop partway.
    m_site.server().faults().add(sim::FaultRule{"/jp/search", "", sim::FaultKind::Delay, 150, -1});
    auto w = wizard({search(2)});
    // Stopped once two pages were read (the page shows its count every half second).
    ASSERT_TRUE(waitUntil([&] {
        // The progress text reads like "7 ページ目（約25件）"; the part before the first space is the page
        // number.
        return w->startPage().progressText().section(QLatin1Char(' '), 0, 0).toInt() >= 2;
    }));
    w->startPage().stopButton().click();
    EXPECT_FALSE(w->startPage().pollRunning());
    EXPECT_EQ(w->startPage().resultText(), QStringLiteral("処理中断"));
    const std::size_t found = w->startPage().found().size();
    // At least two pages of two results were read, so at least 4 auctions were found, and fewer
    // than all 25.
    EXPECT_GE(found, 4u);
    EXPECT_LT(found, 25u);
    EXPECT_EQ(w->startPage().foundText(),
              QStringLiteral("%1 件 のオークションが認識されました。").arg(found));
    EXPECT_TRUE(w->nextButton().isEnabled());

    m_site.server().faults().clear();
    // Retry clears the result and turns Next off again until the new fetch ends; the fault was
    // removed first, so this fetch reaches all 25 auctions.
    w->startPage().retryButton().click();
    EXPECT_EQ(w->startPage().resultText(), QString());
    EXPECT_FALSE(w->nextButton().isEnabled());
    ASSERT_TRUE(fetched(*w));
    EXPECT_EQ(w->startPage().found().size(), 25u);
    EXPECT_EQ(w->startPage().resultText(), QStringLiteral("正常終了"));
}

TEST_F(ImportWizardTest, FailedFetchShowsTheErrorOnThePage) {
    ASSERT_TRUE(m_site.started());
    // Every search page answers with status 500, so the fetch fails at once.
    m_site.server().faults().add(
        sim::FaultRule{"/jp/search", "", sim::FaultKind::Status500, 0, -1});
    auto w = wizard({search(4)});
    ASSERT_TRUE(fetched(*w));
    EXPECT_TRUE(w->startPage().resultText().startsWith(QStringLiteral("【エラー発生】\n")))
        << w->startPage().resultText().toStdString();
    // "【エラー発生】\n" is 8 characters, so a longer text means some error detail follows the header.
    EXPECT_GT(w->startPage().resultText().size(), 8);
    EXPECT_FALSE(w->nextButton().isEnabled());
    // The error is shown on the page only, not in a message box.
    EXPECT_TRUE(ui::MessageBox::shown().isEmpty());
}

// With no keyword, all 25 rows are checked in found order. The keyword "レンズ" moves the 12 even ids
// (x002 to x024) to the top, checked and selected, and leaves the 13 odd ids unchecked. Sorting
// keeps each row's check, and unchecking every row blocks going on.
TEST_F(ImportWizardTest, ItemListPreselectsKeywordMatchesAndSorts) {
    ASSERT_TRUE(m_site.started());
    auto w = wizard({search(25)});
    ASSERT_TRUE(fetched(*w));
    w->next();
    ASSERT_EQ(w->currentIndex(), 1);
    auto& page = w->itemListPage();
    // No keywords: every row checked, in found order.
    EXPECT_EQ(rowIds(page.list()), range(1, 25));
    EXPECT_EQ(page.countText(), QStringLiteral("25"));
    EXPECT_EQ(page.list().topLevelItem(0)->text(0), QStringLiteral("OK"));

    // An include keyword brings its matches to the top, checked and selected, after the delay.
    page.includeBox().setText(QStringLiteral("レンズ"));
    // The keyword is applied after a delay, so the test waits for the count to change.
    ASSERT_TRUE(waitUntil([&] { return page.countText() == QStringLiteral("12"); },
                          std::chrono::seconds(3)));
    std::vector<std::string> expected;
    for (int i = 2; i <= 24; i += 2) expected.push_back(importAuctionId(i));
    for (int i = 1; i <= 25; i += 2) expected.push_back(importAuctionId(i));
    EXPECT_EQ(rowIds(page.list()), expected);
    EXPECT_EQ(page.list().topLevelItem(0)->checkState(0), Qt::Checked);
    EXPECT_TRUE(page.list().topLevelItem(11)->isSelected());
    EXPECT_EQ(page.list().topLevelItem(12)->checkState(0), Qt::Unchecked);
    EXPECT_FALSE(page.list().topLevelItem(12)->isSelected());

    // Sorting by the auction id, then the other way round; the checks travel with the rows.
    page.sortByColumn(3);
    EXPECT_EQ(rowIds(page.list()), range(1, 25));
    // A second sort on the same column reverses it: x025 comes first and x024 second, still
    // checked.
    page.sortByColumn(3);
    EXPECT_EQ(rowIds(page.list()).front(), importAuctionId(25));
    EXPECT_EQ(page.list().topLevelItem(1)->checkState(0), Qt::Checked);  // x024
    EXPECT_EQ(page.countText(), QStringLiteral("12"));

    // Unchecking every row blocks going on; committing anyway is refused with a message.
    page.checkAll(false);
    ASSERT_TRUE(waitUntil([&] { return page.countText() == QStringLiteral("0"); },
                          std::chrono::seconds(2)));
    EXPECT_FALSE(w->nextButton().isEnabled());
    EXPECT_FALSE(w->finishButton().isEnabled());
    // A negative result from onNext means the page refused to go on.
    EXPECT_LT(page.onNext(), 0);
    EXPECT_EQ(ui::MessageBox::shown().value(0),
              QStringLiteral("項目がひとつもチェックされていません。"));
}

// lens_shop sells the even ids, so row 1 (x002) is marked "ブラック". Hiding blacklisted sellers
// leaves the 13 odd ids, and the choice is stored when the wizard goes.
TEST_F(ImportWizardTest, BlacklistedSellersAreMarkedOrHidden) {
    ASSERT_TRUE(m_site.started());
    m_doc.addToList(core::PersonListKind::Blacklist, "lens_shop");
    auto w = wizard({search(25)});
    ASSERT_TRUE(fetched(*w));
    w->next();
    auto& page = w->itemListPage();
    EXPECT_EQ(page.list().topLevelItem(1)->text(0), QStringLiteral("ブラック"));
    page.blacklistBox().setChecked(true);
    EXPECT_EQ(page.list().topLevelItemCount(), 13);
    EXPECT_EQ(page.countText(), QStringLiteral("13"));
    w.reset();
    EXPECT_EQ(m_settings.getInt("DlgTakeInWizItemList", "ApplyBlacklist", -1), 1);
}

// The stored HowToPay 0x0C checks boxes 1 and 2: box i stands for 0x02 << i, so checking box 0
// later adds 0x02. The stored price 5000 is shown as "5,000". The controls that depend on the
// filter box are off until it is clicked.
TEST_F(ImportWizardTest, FilterPageEnablingAndPriceFormatting) {
    m_settings.setInt("DlgTakeInWizFilter/Filter", "PriceFrom", 5000);
    m_settings.setInt("DlgTakeInWizFilter/Filter", "HowToPay", 0x0C);
    ui::DlgTakeInWizFilter page(m_settings);
    EXPECT_EQ(page.priceFromBox().text(), QStringLiteral("5,000"));
    EXPECT_EQ(page.priceToBox().text(), QString());
    EXPECT_FALSE(page.bankBox(0).isChecked());
    EXPECT_TRUE(page.bankBox(1).isChecked());
    EXPECT_TRUE(page.bankBox(2).isChecked());
    EXPECT_FALSE(page.bankBox(3).isChecked());
    for (QWidget* control : page.dependentControls()) EXPECT_FALSE(control->isEnabled());
    page.applyBox().click();
    for (QWidget* control : page.dependentControls()) EXPECT_TRUE(control->isEnabled());
    // However the box changes, the price boxes follow it.
    page.applyBox().setChecked(false);
    EXPECT_FALSE(page.priceFromBox().isEnabled());
    EXPECT_FALSE(page.priceToBox().isEnabled());
    page.applyBox().setChecked(true);
    EXPECT_TRUE(page.priceFromBox().isEnabled());

    // Typed prices keep the digits up to the first non-digit, and a leading non-digit gives 0.
    // Values too large are held at 2,147,483,647. Thousands separators are added, and an empty box
    // stays empty.
    const std::pair<const char*, const char*> typed[] = {{"1234567", "1,234,567"},
                                                         {"12a34", "12"},
                                                         {"x9", "0"},
                                                         {"99999999999", "2,147,483,647"},
                                                         {"", ""}};
    for (const auto& [text, shown] : typed) {
        page.priceToBox().setText(QString::fromUtf8(text));
        EXPECT_EQ(page.priceToBox().text(), QString::fromUtf8(shown)) << text;
    }
    page.priceToBox().setText(QStringLiteral("1234567"));
    // After reformatting, the cursor sits at the end of "1,234,567", which is 9 characters.
    EXPECT_EQ(page.priceToBox().cursorPosition(), 9);
    page.priceFromBox().clear();
    page.includeBox().setText(QStringLiteral("カメラ"));
    page.bankBox(0).setChecked(true);
    EXPECT_TRUE(page.onFinish());
    // A cleared "from" box gives 0.
    EXPECT_EQ(page.filter().PriceFrom(), 0);
    EXPECT_EQ(page.filter().PriceTo(), 1234567);
    EXPECT_EQ(page.filter().HowToPay(), 0x02 | 0x04 | 0x08);
    EXPECT_EQ(core::cp932::toUtf8(page.filter().includeText()), "カメラ");
}

TEST_F(ImportWizardTest, KeywordHelpOpensThroughTheDialogRunner) {
    ui::DlgTakeInWizFilter page(m_settings);
    QPushButton* help = nullptr;
    // The help button is found by its "？" text, since the page gives no other handle on it.
    for (QPushButton* button : page.findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("？")) help = button;
    ASSERT_NE(help, nullptr);
    QString shownTitle;
    ui::DialogRunner::setNextAction([&](QDialog& dialog) {
        shownTitle = dialog.windowTitle();
        dialog.accept();
    });
    help->click();
    EXPECT_EQ(shownTitle, QStringLiteral("キーワードについて"));
}

// The stored filter would keep only x001 (1000 yen). Finishing on the start page ignores it: all
// 25 auctions are taken in and no filter is left pending.
TEST_F(ImportWizardTest, FinishingOnTheStartPageImportsEverythingWithoutTheFilter) {
    ASSERT_TRUE(m_site.started());
    // A stored filter that would drop nearly everything is not used from the start page.
    m_settings.setInt("DlgTakeInWizFilter", "ApplyFilter", 1);
    m_settings.setInt("DlgTakeInWizFilter/Filter", "PriceTo", 1000);
    ui::DialogRunner::setNextAction([](QDialog& shown) {
        auto& w = dynamic_cast<DlgTakeInWizard&>(shown);
        if (!waitUntil([&] { return !w.startPage().pollRunning(); })) return;
        w.finish();
    });
    // This returns after the queued action has finished the wizard shown through the runner.
    ui::openImportWizard(*m_window, m_context, {search(10)});
    EXPECT_EQ(docIds(), range(1, 25));
    EXPECT_EQ(m_doc.takeInFilter(), nullptr);
    EXPECT_EQ(m_doc.pendingFilterCount(), 0);
    EXPECT_TRUE(waitUntil([&] { return m_jobs.activeJobs() == 0; }));
}

// "No.1" matches x001 and x010 to x019; those 11 rows go to the top in found order, so row 1 is
// x010, which is then unchecked. The result is x001 and x011 to x019, and the keyword is stored as
// the first history item.
TEST_F(ImportWizardTest, FinishingOnTheItemListImportsTheCheckedRows) {
    ASSERT_TRUE(m_site.started());
    ui::DialogRunner::setNextAction([](QDialog& shown) {
        auto& w = dynamic_cast<DlgTakeInWizard&>(shown);
        if (!waitUntil([&] { return !w.startPage().pollRunning(); })) return;
        w.next();
        w.itemListPage().includeBox().setText(QStringLiteral("No.1"));
        w.itemListPage().rebuild(false);
        // x001, x010 ... x019 match; one of them is left out by hand.
        w.itemListPage().list().topLevelItem(1)->setCheckState(0, Qt::Unchecked);
        w.finish();
    });
    ui::openImportWizard(*m_window, m_context, {search(25)});
    std::vector<std::string> expected{importAuctionId(1)};
    for (int i = 11; i <= 19; ++i) expected.push_back(importAuctionId(i));
    EXPECT_EQ(docIds(), expected);
    EXPECT_EQ(
        m_settings.getString("DlgTakeInWizItemList/IncKeywords/HistoryComboBox", "Item001", ""),
        "No.1");
}

// With a one-page limit and five results per page, only x001 to x005 are found. The filter box is
// unchecked, so the stored PriceTo of 1000 is not applied.
TEST_F(ImportWizardTest, FinishingOnTheFilterPageWithoutTheFilterImportsTheChoice) {
    ASSERT_TRUE(m_site.started());
    m_settings.setInt("DlgTakeInWizFilter/Filter", "PriceTo", 1000);
    // One list page only: x001 to x005.
    m_settings.setInt("DlgTakeInWizStart", "MaxPages", 1);
    ui::DialogRunner::setNextAction([](QDialog& shown) {
        auto& w = dynamic_cast<DlgTakeInWizard&>(shown);
        if (!waitUntil([&] { return !w.startPage().pollRunning(); })) return;
        w.next();
        w.next();
        EXPECT_FALSE(w.filterPage().applyBox().isChecked());
        w.finish();
    });
    ui::openImportWizard(*m_window, m_context, {search(5)});
    EXPECT_EQ(docIds(), range(1, 5));
    EXPECT_EQ(m_doc.pendingFilterCount(), 0);
    EXPECT_EQ(m_doc.takeInFilter(), nullptr);
}

// x001 is already in the list, so 24 of the 25 found auctions are fetched. Of those, the range
// 5000 to 9000 accepts the 5 auctions x005 to x009, so the progress text ends at "5" and "24/24".
// Because followBox is checked, the list selects the accepted auctions.
TEST_F(ImportWizardTest, TakeInFilterDropsAuctionsOutsideThePriceRange) {
    ASSERT_TRUE(m_site.started());
    // Already in the list and outside the range: neither fetched again nor filtered.
    m_doc.insertAuction(m_doc.createAuction(core::AucItemCreation(importAuctionId(1))));
    ui::DialogRunner::setNextAction([](QDialog& shown) {
        auto& w = dynamic_cast<DlgTakeInWizard&>(shown);
        if (!waitUntil([&] { return !w.startPage().pollRunning(); })) return;
        w.next();
        w.next();
        auto& filter = w.filterPage();
        if (!filter.applyBox().isChecked()) filter.applyBox().click();
        filter.priceFromBox().setText(QStringLiteral("5000"));
        // The typed "9,000" is read as 9000, the value later found in the settings.
        filter.priceToBox().setText(QStringLiteral("9,000"));
        w.finish();
    });
    QStringList texts;
    TakeInProgressWindow::setObserver([&](TakeInProgressWindow& progress) {
        // The main window is disabled meanwhile; the progress window is not.
        EXPECT_FALSE(m_window->isEnabled());
        EXPECT_TRUE(progress.isEnabled());
        progress.followBox().setChecked(true);
        texts.push_back(progress.text());
    });
    ui::openImportWizard(*m_window, m_context, {search(25)});
    std::vector<std::string> expected{importAuctionId(1)};
    for (const std::string& id : range(5, 9)) expected.push_back(id);
    EXPECT_EQ(docIds(), expected);
    // None means x001 was not fetched again.
    EXPECT_EQ(m_doc.findAuction(importAuctionId(1))->AucItemValue, core::JobStatus::None);
    EXPECT_EQ(m_doc.takeInFilter(), nullptr);
    EXPECT_EQ(m_doc.pendingFilterCount(), 0);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.front(), QStringLiteral("新たに取得したオークション数：0\n\n処理中：0/24"));
    EXPECT_EQ(texts.back(), QStringLiteral("新たに取得したオークション数：5\n\n処理中：24/24"));
    // The list followed the accepted auctions.
    const auto selected = m_window->selectedAuctions();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_GE(selected[0]->CurrentPrice, 5000);
    EXPECT_LE(selected[0]->CurrentPrice, 9000);
    EXPECT_TRUE(m_window->isEnabled());
    EXPECT_EQ(m_settings.getInt("DlgTakeInWizFilter", "ApplyFilter", -1), 1);
    EXPECT_EQ(m_settings.getInt("DlgTakeInWizFilter/Filter", "PriceTo", -1), 9000);
}

// x004's page never arrives. Rows x001 to x005 match first, and every other row is unchecked.
// PriceFrom 2000 rejects x001 at 1000 yen. Stopping removes x004, which is still waiting, and
// keeps the accepted x002, x003 and x005.
TEST_F(ImportWizardTest, StopRemovesTheAuctionsStillWaitingAndKeepsTheAccepted) {
    ASSERT_TRUE(m_site.started());
    // One auction's page never comes.
    m_site.server().faults().add(
        sim::FaultRule{"/jp/auction/x004", "", sim::FaultKind::NeverAnswer, 0, -1});
    ui::DialogRunner::setNextAction([](QDialog& shown) {
        auto& w = dynamic_cast<DlgTakeInWizard&>(shown);
        if (!waitUntil([&] { return !w.startPage().pollRunning(); })) return;
        w.next();
        // "No.1" and "No.2" also match x010 to x025, but those rows come after x001 to x005 and
        // are unchecked below.
        w.itemListPage().includeBox().setText(QStringLiteral("No.1 | No.2 | No.3 | No.4 | No.5"));
        w.itemListPage().rebuild(false);
        for (int i = 5; i < w.itemListPage().list().topLevelItemCount(); ++i)
            w.itemListPage().list().topLevelItem(i)->setCheckState(0, Qt::Unchecked);
        w.next();
        auto& filter = w.filterPage();
        if (!filter.applyBox().isChecked()) filter.applyBox().click();
        filter.priceFromBox().setText(QStringLiteral("2000"));
        w.finish();
    });
    int rounds = 0;
    TakeInProgressWindow::setObserver([&](TakeInProgressWindow& progress) {
        ++rounds;
        // Four of five judged: the fifth waits for ever until the user stops.
        if (progress.text().endsWith(QStringLiteral("4/5"))) progress.stop();
        // The observer runs on each progress update; after 200 of them the wizard is stopped
        // anyway, so a run that never reaches 4/5 still ends.
        if (rounds > 200) progress.stop();
    });
    ui::openImportWizard(*m_window, m_context, {search(5)});
    EXPECT_LE(rounds, 200);
    // x001 was below the range, x004 never arrived; x002, x003 and x005 were accepted.
    EXPECT_EQ(docIds(), (std::vector<std::string>{importAuctionId(2), importAuctionId(3),
                                                  importAuctionId(5)}));
    EXPECT_EQ(m_doc.pendingFilterCount(), 0);
    EXPECT_EQ(m_doc.takeInFilter(), nullptr);
}

// With nothing selected, the command shows a message and opens no wizard. Selecting s1 to s4 opens
// one wizard with lens_shop and then camera_shop: s3 has no seller and s4 repeats lens_shop.
// Selecting only s3 opens no wizard.
TEST_F(ImportWizardTest, SellerImportTakesEachSellerOnceInSelectionOrder) {
    const std::pair<const char*, const char*> auctions[] = {
        {"s1", "lens_shop"}, {"s2", "camera_shop"}, {"s3", ""}, {"s4", "lens_shop"}};
    for (const auto& [id, seller] : auctions)
        m_doc.insertAuction(m_doc.createAuction(core::AucItemCreation(id, 0, "t", seller)));
    // The rows for auctions inserted straight into the document appear only after this rebuild.
    m_window->model().rebuild();
    std::vector<std::vector<std::string>> opened;
    ui::DialogRunner::setNextAction([&](QDialog& shown) {
        auto& w = dynamic_cast<DlgTakeInWizard&>(shown);
        opened.push_back(w.addresses());
    });
    m_window->commands().trigger(ui::cmd::ImportSeller);
    EXPECT_EQ(ui::MessageBox::shown().value(0),
              QStringLiteral("取り込み対象となる出品者の商品を選んでください。"));
    EXPECT_TRUE(opened.empty());

    auto& view = m_window->listView();
    auto select = [&](std::initializer_list<const char*> ids) {
        view.clearSelection();
        for (const char* id : ids)
            view.selectionModel()->select(
                m_window->model().index(m_window->model().rowOf(m_doc.findAuction(id)), 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    select({"s1", "s2", "s3", "s4"});
    m_window->commands().trigger(ui::cmd::ImportSeller);
    select({"s3"});
    m_window->commands().trigger(ui::cmd::ImportSeller);
    ASSERT_EQ(opened.size(), 1u);
    // Selection order is row order here: s1 .. s4.
    const std::string base = "http://" + m_config.sellerListHost + "/jp/show/auctions?userID=";
    EXPECT_EQ(opened[0], (std::vector<std::string>{base + "lens_shop", base + "camera_shop"}));
}

}  // namespace

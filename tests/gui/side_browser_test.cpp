/*
 * Tests chooseSidePage and the SideBrowser installed beside the main window's tabs. chooseSidePage
 * picks the side browser's URL from an auction's categories on the product server. It stores the
 * categories under "LastCategory" so an auction without any reuses the last ones. Screenshot mode,
 * no auction or no product host gives the local MyPage instead.
 */
#include "ui/browser/side_browser.h"

#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTableView>

#include "browser_test_support.h"
#include "core/auc_item.h"
#include "core/memory_settings.h"
#include "panel_test_fixture.h"
#include "ui/browser/page_choice.h"

using namespace sorvikan;
using ui::chooseSidePage;

namespace {

// Only the two categories matter here; the rest of the creation data is left empty.
std::unique_ptr<core::AucItem> withCategories(const std::string& first, const std::string& second) {
    auto item =
        std::make_unique<core::AucItem>(core::AucItemCreation{"a1", 0, "", ""}, nullptr, nullptr);
    item->Category1 = first;
    item->Category2 = second;
    return item;
}

TEST(SideBrowserPage, CategoriesOfTheAuctionOrTheLastOnesShown) {
    core::SiteConfig site;
    site.productServerHost = "product.test";
    const QUrl myPage = ui::localPageUrl(ui::LocalPage::MyPage);
    struct Case {
        const char* name;
        std::string first, second;
        bool screenshot;
        QString expected;
    };
    // The cases share one settings object in order: the third relies on the earlier ones having
    // stored 2084 with no second category. The last case shows that & and = are percent-encoded,
    // so "1&c2=x" stays a single c1 value rather than adding c2.
    const Case cases[] = {
        {"both", "2084", "23336", false,
         QStringLiteral("http://product.test/category/myadv.cgi?c2=23336&c1=2084")},
        {"first only", "2084", "", false,
         QStringLiteral("http://product.test/category/myadv.cgi?c1=2084")},
        {"none: the last ones", "", "", false,
         QStringLiteral("http://product.test/category/myadv.cgi?c1=2084")},
        {"screenshot mode", "77", "", true, myPage.toString()},
        {"text that would change the query", "1&c2=x", "", false,
         QStringLiteral("http://product.test/category/myadv.cgi?c1=1%26c2%3Dx")},
    };
    core::MemorySettings settings;
    for (const Case& c : cases) {
        const auto item = withCategories(c.first, c.second);
        const ui::SidePage page = chooseSidePage(item.get(), c.screenshot, settings, site);
        EXPECT_EQ(page.url.toString(), c.expected) << c.name;
        // The page is marked as a category page in every case but screenshot mode.
        EXPECT_EQ(page.category, !c.screenshot) << c.name;
    }
    // The stored value is the raw text, not its encoded form in the URL.
    EXPECT_EQ(settings.getString("LastCategory", "Category1", ""), "1&c2=x");

    // Nothing known, or no product server: the local page, and nothing stored.
    core::MemorySettings fresh;
    EXPECT_EQ(chooseSidePage(nullptr, false, fresh, site).url, myPage);
    // The fallback "-" shows that nothing was written to the fresh settings.
    EXPECT_EQ(fresh.getString("LastCategory", "Category1", "-"), "-");
    site.productServerHost.clear();
    const auto item = withCategories("5", "");
    // With the host cleared, even an auction with a category gets the local page.
    EXPECT_EQ(chooseSidePage(item.get(), false, fresh, site).url, myPage);
}

class SideBrowserTest : public ::testing::Test, public test::PanelFixture {};

TEST_F(SideBrowserTest, FollowsTheSelectionBesideTheTabs) {
    browsertest::prepareBrowserTests();
    add("a1")->Category1 = "2084";
    add("b2");
    m_context.site.productServerHost = "product.test";
    open();
    ui::SideBrowser& side = ui::installSideBrowser(*m_window, m_context, false);
    EXPECT_EQ(m_window->headerSideWidget(), &side);
    std::vector<std::pair<QString, bool>> loads;
    // Records each load instead of navigating, so the test sees the URL and the cache flag.
    side.setNavigator([&](const QUrl& url, bool bypassCache) {
        loads.emplace_back(url.toString(), bypassCache);
    });

    const QString category = QStringLiteral("http://product.test/category/myadv.cgi?c1=2084");
    m_window->listView().selectRow(m_window->model().rowOf(m_doc.findAuction("a1")));
    // The selection only reaches the side browser when this step runs, giving one load per step.
    m_window->runSelectionStep();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_EQ(loads[0], std::make_pair(category, true));
    // An auction without categories keeps the last ones, read again from the server.
    m_window->listView().selectRow(m_window->model().rowOf(m_doc.findAuction("b2")));
    m_window->runSelectionStep();
    ASSERT_EQ(loads.size(), 2u);
    // "b2" has no categories, so it gets a1's URL again, still bypassing the cache.
    EXPECT_EQ(loads[1], std::make_pair(category, true));
}

}  // namespace

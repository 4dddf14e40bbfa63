/*
 * Chooses the small header browser's page from the list's selection and loads it. chooseSidePage
 * takes the categories of the selected auction, unless it is a marker row or screenshot mode is
 * on. When the auction has none, it falls back to the pair stored under "LastCategory". With no
 * categories or no product server host it returns the local my-page. Otherwise it stores the pair
 * and returns the category URL. SideBrowser owns a web view on a cache-less profile, and showFor
 * hands the choice to navigate. installSideBrowser builds the widget, fixes its size, puts it in
 * the header and feeds it the selection.
 */
#include "ui/browser/side_browser.h"

#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "core/auc_item.h"
#include "core/settings.h"
#include "core/site_addresses.h"
#include "ui/app_context.h"
#include "ui/browser/page_choice.h"
#include "ui/browser/web_settings.h"
#include "ui/main_window.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

constexpr const char* kSection = "LastCategory";

}  // namespace

SidePage chooseSidePage(const core::AucItem* item, bool screenshotMode, core::Settings& settings,
                        const core::SiteConfig& site) {
    std::string first;
    std::string second;
    if (!screenshotMode) {
        if (item && !item->isMarker()) {
            first = item->Category1;
            second = item->Category2;
        }
        // This fallback also runs for a chosen auction whose two categories are empty. In
        // screenshot mode both stay empty, so the result is always my-page.
        if (first.empty() && second.empty()) {
            first = settings.getString(kSection, "Category1", "");
            second = settings.getString(kSection, "Category2", "");
        }
    }
    // Without a product server there is no category page to show.
    if ((first.empty() && second.empty()) || site.productServerHost.empty())
        return {localPageUrl(LocalPage::MyPage), false};
    // Categories are written back only when a category page wins. A my-page result leaves the last
    // pair in place for the next fallback.
    settings.setString(kSection, "Category1", first);
    settings.setString(kSection, "Category2", second);
    return {QUrl(fromEngine(core::productCategoryUrl(site, first, second))), true};
}

SideBrowser::SideBrowser(core::Settings& settings, core::SiteConfig site, bool screenshotMode,
                         QWidget* parent)
    : QWidget(parent),
      m_settings(settings),
      m_site(std::move(site)),
      m_screenshotMode(screenshotMode) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_view = new QWebEngineView(this);
    // A profile of its own that keeps nothing: the category page is read from the server
    // every time.
    auto* profile = new QWebEngineProfile(this);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    auto* page = new QWebEnginePage(profile, m_view);
    applyPageSettings(*page);
    m_view->setPage(page);
    m_view->setContextMenuPolicy(Qt::NoContextMenu);
    column->addWidget(m_view);
}

void SideBrowser::showFor(const core::AucItem* item) {
    navigate(chooseSidePage(item, m_screenshotMode, m_settings, m_site));
}

void SideBrowser::navigate(const SidePage& page) {
    // A local page that is already shown is not loaded again. A category page is reloaded even
    // when its URL is unchanged, because category marks a page read from the server every time.
    if (page.url == m_shown && !page.category) return;
    // m_shown is updated before either route, so the test navigator sees the same repeat rule as
    // the real view.
    m_shown = page.url;
    if (m_navigate) {
        m_navigate(page.url, page.category);
        return;
    }
    m_view->load(QWebEngineHttpRequest(page.url));
}

SideBrowser& installSideBrowser(MainWindow& window, AppContext& context, bool screenshotMode) {
    auto* side = new SideBrowser(context.settings, context.site, screenshotMode);
    // At the top left of the header, tall enough for a few lines of its page.
    side->setFixedSize(kSideBrowserWidth, kSideBrowserHeight);
    window.setHeaderSideWidget(side);
    // A selection of zero or several auctions passes null. That makes chooseSidePage use the
    // stored categories.
    window.addSelectionListener([side](const std::vector<core::AucItem*>& selected) {
        side->showFor(selected.size() == 1 ? selected.front() : nullptr);
    });
    return *side;
}

}  // namespace sorvikan::ui

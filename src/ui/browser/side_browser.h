#pragma once

// The small browser beside the view's tabs: the product server's page of the selected
// auction's categories (the last categories shown when the auction has none), or the local
// "my page" when no category is known, in screenshot mode, or without a product server.

#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "core/site_config.h"

class QWebEngineView;

namespace sorvikan::core {
class AucItem;
class Settings;
}  // namespace sorvikan::core

namespace sorvikan::ui {

class MainWindow;
struct AppContext;

inline constexpr int kSideBrowserWidth = 234;
inline constexpr int kSideBrowserHeight = 120;

struct SidePage {
    QUrl url;
    // Whether the page is the category page (read from the server every time).
    bool category = false;
};

// Chooses the page and, for a category page, stores the categories in "LastCategory".
SidePage chooseSidePage(const core::AucItem* item, bool screenshotMode, core::Settings& settings,
                        const core::SiteConfig& site);

class SideBrowser : public QWidget {
public:
    SideBrowser(core::Settings& settings, core::SiteConfig site, bool screenshotMode,
                QWidget* parent = nullptr);

    // The selection-changed step: the single selected auction, or none.
    void showFor(const core::AucItem* item);
    QUrl shownUrl() const { return m_shown; }
    // The tab widget places its corner by the size hint: the size given, not the browser's.
    QSize sizeHint() const override { return minimumSize(); }
    // Test seam: where the page goes instead of the browser control.
    void setNavigator(std::function<void(const QUrl&, bool bypassCache)> navigate) {
        m_navigate = std::move(navigate);
    }

private:
    void navigate(const SidePage& page);

    core::Settings& m_settings;
    core::SiteConfig m_site;
    bool m_screenshotMode;
    QWebEngineView* m_view = nullptr;
    QUrl m_shown;
    std::function<void(const QUrl&, bool)> m_navigate;
};

// Puts the side browser at the top left of the view, beside the tabs, and has it follow the
// list's selection.
SideBrowser& installSideBrowser(MainWindow& window, AppContext& context, bool screenshotMode);

}  // namespace sorvikan::ui

#pragma once

// What the detail browser shows for an auction, decided without a browser: a local page while
// nothing is chosen, fetched or bid on, else the auction's stored page written to a file of
// the private temporary folder. Also the zoom rules of the pane's buttons.

#include <QString>
#include <QUrl>
#include <filesystem>
#include <optional>
#include <string_view>

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::ui {

enum class LocalPage { Startup, NowLoading, NowBidding, MyPage };

// The page as the program carries it ("qrc:/pages/startup.html").
QUrl localPageUrl(LocalPage page);

// An auction id becomes a file name only when it cannot leave the folder or name a device:
// not empty, no "\\", "/" or ":", no "..".
bool isUsableItemFileName(std::string_view auctionId);

struct PageChoice {
    // Set when a local page is shown; otherwise file is the written item page.
    std::optional<LocalPage> local;
    std::filesystem::path file;

    QUrl url() const;
    friend bool operator==(const PageChoice&, const PageChoice&) = default;
};

// item null (nothing or a marker row chosen) shows the start page. The item page (declared as
// Shift_JIS, which PageHtml always is) replaces any earlier file of the same auction; when it
// cannot be written the start page is shown instead and no partial file stays behind. tempFolder
// empty: no folder could be made.
PageChoice choosePage(const core::AucItem* item, const std::filesystem::path& tempFolder);

// Zoom, as the BODY element's style holds it: "" is 100, "150%" is 150, a fraction is scaled
// by 100 ("1.5" is 150). Nothing for a value that is no number.
std::optional<int> zoomFromStyle(const QString& value);

inline constexpr int kZoomStep = 10;
inline constexpr int kMinZoom = 20;
inline constexpr int kMaxZoom = 200;

// The zoom after one button press, or nothing when it would leave 20..200 %.
std::optional<int> steppedZoom(int current, int step);

// "%d%%"
QString zoomText(int zoom);

}  // namespace sorvikan::ui

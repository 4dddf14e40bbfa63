#include "ui/browser/page_choice.h"

#include <QFile>
#include <cmath>
#include <string_view>

#include "core/auc_item.h"

namespace sorvikan::ui {

QUrl localPageUrl(LocalPage page) {
    switch (page) {
        case LocalPage::Startup:
            return QUrl(QStringLiteral("qrc:/pages/startup.html"));
        case LocalPage::NowLoading:
            return QUrl(QStringLiteral("qrc:/pages/NowLoading.html"));
        case LocalPage::NowBidding:
            return QUrl(QStringLiteral("qrc:/pages/NowBidding.html"));
        case LocalPage::MyPage:
            return QUrl(QStringLiteral("qrc:/pages/mypage.html"));
    }
    return QUrl(QStringLiteral("qrc:/pages/startup.html"));
}

bool isUsableItemFileName(std::string_view auctionId) {
    if (auctionId.empty()) return false;
    // A NUL would cut the name short inside the file system call.
    if (auctionId.find_first_of(std::string_view("\\/:\0", 4)) != std::string_view::npos)
        return false;
    return auctionId.find("..") == std::string_view::npos;
}

QUrl PageChoice::url() const {
    if (local) return localPageUrl(*local);
    return QUrl::fromLocalFile(QString::fromStdString(file.string()));
}

namespace {

// A stored page is Shift_JIS whatever its own head still says (a page that came as EUC-JP can
// keep that declaration); the first declaration is the one a browser goes by.
constexpr std::string_view kPageEncoding = "<meta charset=\"Shift_JIS\">\n";

PageChoice startPage() {
    return PageChoice{LocalPage::Startup, {}};
}

// The old file goes first; the new one is created afresh (never through something that was
// already there), private to the user (an item page fetched while signed in carries the
// account's bid form keys), and removed again when it cannot be written whole.
bool writeItemPage(const std::filesystem::path& file, const std::string& html) {
    const QString name = QString::fromStdString(file.string());
    if (QFile::exists(name) && !QFile::remove(name)) return false;
    QFile out(name);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const qint64 written =
        out.write(kPageEncoding.data(), static_cast<qint64>(kPageEncoding.size())) +
        out.write(html.data(), static_cast<qint64>(html.size()));
    const bool ok =
        written == static_cast<qint64>(kPageEncoding.size() + html.size()) && out.flush();
    out.close();
    if (!ok || out.error() != QFileDevice::NoError) {
        QFile::remove(name);
        return false;
    }
    return true;
}

}  // namespace

PageChoice choosePage(const core::AucItem* item, const std::filesystem::path& tempFolder) {
    if (!item || item->MarkerKind != core::ItemMarker::None) return startPage();
    if (item->BidValue == core::BidStatus::Running) return PageChoice{LocalPage::NowBidding, {}};
    if (item->AucItemValue == core::JobStatus::Running)
        return PageChoice{LocalPage::NowLoading, {}};
    if (tempFolder.empty() || !isUsableItemFileName(item->AuctionId)) return startPage();
    const std::filesystem::path file = tempFolder / (item->AuctionId + ".html");
    if (!writeItemPage(file, item->PageHtml)) return startPage();
    return PageChoice{std::nullopt, file};
}

std::optional<int> zoomFromStyle(const QString& value) {
    const QString text = value.trimmed();
    if (text.isEmpty()) return 100;
    bool ok = false;
    if (text.endsWith(QLatin1Char('%'))) {
        const double percent = text.chopped(1).trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(percent) || std::fabs(percent) > 1e6) return std::nullopt;
        return static_cast<int>(percent);
    }
    const double fraction = text.toDouble(&ok);
    if (!ok || !std::isfinite(fraction) || std::fabs(fraction) > 1e6) return std::nullopt;
    return static_cast<int>(std::lround(fraction * 100));
}

std::optional<int> steppedZoom(int current, int step) {
    const long next = static_cast<long>(current) + step;
    if (next < kMinZoom || next > kMaxZoom) return std::nullopt;
    return static_cast<int>(next);
}

QString zoomText(int zoom) {
    return QString::number(zoom) + QLatin1Char('%');
}

}  // namespace sorvikan::ui

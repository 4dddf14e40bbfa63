#pragma once

// The information commands of the main window: the detailed bid history and the bidder
// analysis, the version check, the about box and help, the combined page of several auctions,
// the seller's rating and listing pages, the clock synchronisation and the traffic dump switch.

#include <QUrl>
#include <functional>
#include <memory>

namespace sorvikan::core {
class Clock;
}
namespace sorvikan::tools {
class TimePageSource;
class ZoneBias;
}  // namespace sorvikan::tools

namespace sorvikan::ui {

class CommandTable;
class MainWindow;
struct AppContext;

// What these commands need from the desktop beyond the context. Tests replace every one: a
// test never opens a browser or touches the machine's clock (dialogs run through DialogRunner).
struct InfoPorts {
    // Opens an address with the desktop's default handler. newWindow asks for a browser window
    // of its own; the default handler decides whether it can give one.
    std::function<void(const QUrl& url, bool newWindow)> openUrl;
    // The clock the synchronisation sets.
    std::shared_ptr<core::Clock> settableClock;
    // Where the synchronisation reads the UTC time of day.
    std::function<std::unique_ptr<tools::TimePageSource>()> timePage;
    std::shared_ptr<const tools::ZoneBias> zone;
};

// The desktop's own: QDesktopServices, the system clock, TimePageUrl over HTTP
// and the C library's time zone.
InfoPorts desktopInfoPorts(const AppContext& context);

void installInfoCommands(CommandTable& table, MainWindow& window, AppContext& context);
void installInfoCommands(CommandTable& table, MainWindow& window, AppContext& context,
                         InfoPorts ports);

}  // namespace sorvikan::ui

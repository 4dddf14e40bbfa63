#pragma once

// How every browser of the program is set up, and what must happen before the first one.

#include <string>

class QWebEnginePage;

namespace sorvikan::core {
struct SiteConfig;
}

namespace sorvikan::ui {

// Pages never read local files nor reach the network from a local page; the site's own pages
// keep their scripts (the login form prepares its values with one), but no script opens
// windows or reads the clipboard.
void applyPageSettings(QWebEnginePage& page);

// The Chromium switch that sends the browser's requests to the "ConnectTo" address while the
// pages keep their names (empty without one): the browser then reaches the same site as the
// program.
std::string hostRoutingSwitch(const core::SiteConfig& site);

// Must run before the first browser is made: the engine reads its switches once per process.
// Adds the routing switch to QTWEBENGINE_CHROMIUM_FLAGS, and turns the engine's sandbox off
// when the program runs as root (the sandbox refuses to start then).
void prepareWebEngine(const core::SiteConfig& site);

}  // namespace sorvikan::ui

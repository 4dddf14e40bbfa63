#include "ui/browser/web_settings.h"

#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QtGlobal>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "core/site_config.h"

namespace sorvikan::ui {

void applyPageSettings(QWebEnginePage& page) {
    QWebEngineSettings* settings = page.settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
}

std::string hostRoutingSwitch(const core::SiteConfig& site) {
    if (!site.connectTo) return {};
    // Asked as a proxy, the stand-in takes "http://host/path" and keeps the host's name, so
    // cookies and addresses stay those of the site. (A resolver rule would need spaces, which
    // the engine's flag variable cannot carry.)
    return "--proxy-server=http://" + site.connectTo->text();
}

void prepareWebEngine(const core::SiteConfig& site) {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    // Chromium's sandbox will not run for root; the program then runs without it rather than
    // not showing pages at all. Only for root: everyone else keeps the sandbox.
#ifndef _WIN32
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#endif
    const std::string routing = hostRoutingSwitch(site);
    if (!routing.empty()) {
        QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        if (!flags.isEmpty()) flags += ' ';
        flags += QByteArray::fromStdString(routing);
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    }
}

}  // namespace sorvikan::ui

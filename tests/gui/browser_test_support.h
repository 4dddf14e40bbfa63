#pragma once

// What the browser tests share: waiting with the events flowing, and the one port the browser
// engine is pointed at for the whole process (its switches are read once, at its first use).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <chrono>

#include "core/site_config.h"
#include "gui_test_support.h"
#include "ui/browser/web_settings.h"

namespace sorvikan::browsertest {

using test::waitUntil;

// A loopback port free now; the stand-in of every browser test of this process listens there.
inline int browserSitePort() {
    static const int port = [] {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
        ::close(fd);
        return static_cast<int>(ntohs(address.sin_port));
    }();
    return port;
}

// The site as the browser tests see it: the stand-in's names, reached on browserSitePort().
inline core::SiteConfig browserTestSite() {
    core::SiteConfig site;
    site.connectTo = core::HostPort{"127.0.0.1", browserSitePort()};
    return site;
}

// Before the first browser of the test process.
inline void prepareBrowserTests() {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    ui::prepareWebEngine(browserTestSite());
}

}  // namespace sorvikan::browsertest

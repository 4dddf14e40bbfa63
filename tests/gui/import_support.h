/*
 * Builds a main window whose document jobs talk over loopback to an in-process simulated site, for
 * the import tests; importCatalogue seeds that site with 25 auctions from two sellers.
 * SiteWindow's members are constructed in their declaration order: the site first, then the config
 * and session options routed to it, then the clients, dispatcher, jobs and context. The window is
 * built last, in the constructor body. Teardown clears the injected faults, cancels the jobs and
 * waits for them to finish before the window goes; the site stops with the fixture.
 */
#pragma once

// A main window with its document jobs over the stand-in site on loopback, for the import
// windows' tests. The site runs in-process and stops with the fixture.

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "../sim/sim_test_support.h"
#include "app/qt_dispatcher.h"
#include "bidding/document_jobs.h"
#include "core/clock.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "gui_test_support.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"
#include "net/session_client_factory.h"
#include "qtimage/qt_image_codec.h"
#include "ui/app_context.h"
#include "ui/imports/import_commands.h"
#include "ui/main_window.h"

namespace sorvikan::importtest {

// "x" plus three zero-padded digits, so 7 gives "x007". The padding makes string order match
// number order for 0 to 999, which the sorted id lists in the wizard tests depend on.
inline std::string importAuctionId(int i) {
    char id[8];
    std::snprintf(id, sizeof id, "x%03d", i);
    return id;
}

// x001 ... x025, the price i thousand yen; odd ones by "camera_shop", even ones by "lens_shop".
inline sim::SiteData importCatalogue() {
    sim::SiteData data;
    for (const char* id : {"camera_shop", "lens_shop"})
        data.sellers[id] = sim::Seller{id, 10, 10, 0};
    // The end times are measured from the site clock when the catalogue is built, not from when
    // the site starts.
    const sim::WallMicros now = sim::SiteClock().now();
    const sim::WallMicros hour = 3600 * sim::kMicrosPerSecond;
    for (int i = 1; i <= 25; ++i) {
        sim::Auction& a = data.auctions[importAuctionId(i)];
        a.id = importAuctionId(i);
        a.sellerId = i % 2 ? "camera_shop" : "lens_shop";
        a.title = (i % 2 ? "カメラ 本体 No." : "レンズ No.") + std::to_string(i);
        a.category1 = "camera";
        a.startPrice = a.currentPrice = i * 1000;
        a.endTime = now + (i + 1) * hour;
        a.description = {"説明"};
    }
    return data;
}

using test::waitUntil;

class SiteWindow {
public:
    // The members are initialised in declaration order, not in the order of this list. routed()
    // reads m_site and options() reads m_config, so m_site must be declared before m_config, and
    // m_config before m_session.
    explicit SiteWindow(sim::SiteData data = importCatalogue())
        : m_site(std::move(data)),
          m_config(routed()),
          m_session(options(), {}, &m_jar),
          m_clients(std::make_shared<net::SessionClientFactory>(m_session)),
          m_clock(std::make_shared<core::SystemClock>()),
          m_dispatcher(&m_dispatchContext),
          m_jobs(m_doc, m_dispatcher,
                 bidding::DocumentJobsServices{m_config, m_clients, m_clock,
                                               std::make_shared<qtimage::QtImageCodec>(), nullptr,
                                               &m_settings, site::PreviousSignIn{true, &m_jar}}),
          m_context{m_doc,     m_settings, m_clock,       &m_jobs, m_config,
                    m_clients, nullptr,    &m_dispatcher, nullptr, {}} {
        // Auction page addresses are built on the routed item page host, so the pages the jobs
        // fetch are served by the simulated site.
        m_doc.setPageUrlPrefix("http://" + m_config.itemPageHost() + "/jp/auction/");
        m_window = std::make_unique<ui::MainWindow>(m_doc, m_clock, m_settings, &m_jobs);
        ui::installImportCommands(m_window->commands(), *m_window, m_context);
    }
    // The faults are cleared first, so no injected delay or unanswered page is still in force
    // while the jobs are cancelled. If the jobs outlast the ten-second wait, teardown goes on
    // anyway.
    ~SiteWindow() {
        m_site.server().faults().clear();
        m_jobs.cancelAll();
        waitUntil([this] { return m_jobs.activeJobs() == 0; }, std::chrono::seconds(10));
        m_window.reset();
    }

    // The first result page with perPage results per page. With the 25-auction catalogue,
    // search(4) spans 7 pages (25 / 4 rounded up), which the wizard's progress text reports.
    std::string search(int perPage) const {
        return "http://search." + m_config.siteTopHost +
               "/jp/search?b=1&n=" + std::to_string(perPage);
    }

    sim::testing::RunningSite m_site;
    core::SiteConfig m_config;
    net::CookieJar m_jar;
    net::InternetSession m_session;
    std::shared_ptr<net::SessionClientFactory> m_clients;
    std::shared_ptr<core::SystemClock> m_clock;
    core::MemorySettings m_settings;
    core::CVeltoDoc m_doc;
    QObject m_dispatchContext;
    app::QtDispatcher m_dispatcher;
    bidding::DocumentJobs m_jobs;
    ui::AppContext m_context;
    std::unique_ptr<ui::MainWindow> m_window;

private:
    // This is called from the initializer list, which is valid only because m_site is constructed
    // before m_config.
    core::SiteConfig routed() { return sim::testing::routedSiteConfig(m_site); }
    net::SessionOptions options() { return sim::testing::routedSessionOptions(m_config); }
};

}  // namespace sorvikan::importtest

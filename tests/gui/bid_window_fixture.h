/*
 * Builds the pieces a bid-command GUI test needs and tears them down in a set order. The
 * constructor starts a fake clock at kNow and empties the recorded message-box and dialog state,
 * which is held statically and shared across tests. A test seeds the document with add and then
 * calls open once. open builds the optional session and jobs, then the main window and the app
 * context, and installs the bid commands. After that the test drives the window through select and
 * trigger, which both dereference the window and so need open first.
 */
#pragma once

// A main window with the bid commands taken on, over memory settings and a fake clock; the
// document's jobs run when a test asks for them (their ends come back through Qt's event loop).

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/qt_dispatcher.h"
#include "bidding/document_jobs.h"
#include "core/clock.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "gui_test_support.h"
#include "net/cookie_jar.h"
#include "net/internet_session.h"
#include "net/session_client_factory.h"
#include "ui/app_context.h"
#include "ui/bidding/bid_commands.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

namespace sorvikan::guitest {

class BidWindowFixture : public ::testing::Test {
protected:
    // The fixed instant the fake clock starts at, so end times given to add can be set relative to
    // a known now.
    static inline const core::OleDate kNow = core::OleDate::fromParts(2026, 12, 17, 12, 0, 5);

    BidWindowFixture()
        : m_fakeClock(std::make_shared<core::FakeClock>(timePoint(kNow))), m_clock(m_fakeClock) {
        ui::MessageBox::clearAnswers();
        ui::MessageBox::clearShown();
        ui::DialogRunner::clearActions();
        ui::DialogRunner::clearOpened();
    }
    // open gave the window a raw pointer to the jobs, so the window is destroyed first. The static
    // dialog actions and message answers are emptied again so the next test starts without them.
    ~BidWindowFixture() override {
        m_window.reset();
        m_jobs.reset();
        ui::DialogRunner::clearActions();
        ui::MessageBox::clearAnswers();
    }

    // The date must convert to a time_t, because the optional from toTimeT is dereferenced
    // directly.
    static core::Clock::TimePoint timePoint(core::OleDate date) {
        return std::chrono::system_clock::from_time_t(*date.toTimeT());
    }

    // The document takes ownership, and the returned pointer is what select expects. For example,
    // add("a1", t) gives an item titled "title a1" that ends at t at the default price of 1000.
    core::AucItem* add(const char* id, core::OleDate endTime, std::int32_t currentPrice = 1000) {
        auto item = m_doc.createAuction(core::AucItemCreation(id, 0, std::string("title ") + id));
        item->EndTime = endTime;
        item->CurrentPrice = currentPrice;
        return m_doc.insertAuction(std::move(item));
    }

    // Jobs run through a session routed to `site`; without one every host goes to a closed
    // loopback port, so a job that runs by mistake never leaves the machine.
    void open(bool withJobs, core::SiteConfig site = {}) {
        if (!site.connectTo) site.connectTo = core::HostPort{"127.0.0.1", 1};
        m_site = site;
        if (withJobs) {
            net::SessionOptions options;
            options.route = net::siteRoute(site);
            options.waitTimeout = std::chrono::seconds(5);
            m_session =
                std::make_unique<net::InternetSession>(options, std::filesystem::path(), &m_jar);
            m_jobs = std::make_unique<bidding::DocumentJobs>(
                m_doc, m_dispatcher,
                bidding::DocumentJobsServices{
                    site, std::make_shared<net::SessionClientFactory>(*m_session), m_clock, nullptr,
                    nullptr, &m_settings, site::PreviousSignIn{true, &m_jar}});
        }
        // m_jobs.get() is null when withJobs is false, so the window and the context then run with
        // no jobs.
        m_window = std::make_unique<ui::MainWindow>(m_doc, m_clock, m_settings, m_jobs.get());
        m_context = std::make_unique<ui::AppContext>(
            ui::AppContext{m_doc, m_settings, m_clock, m_jobs.get(), site, nullptr, nullptr,
                           &m_dispatcher, nullptr, tempFolder()});
        // Runs last because the commands are bound to the window and the context built just above.
        ui::installBidCommands(m_window->commands(), *m_window, *m_context);
    }

    // Replaces the selection with whole rows for the given items; an empty vector leaves nothing
    // selected. Each row is found through rowOf in the window's own model.
    void select(const std::vector<core::AucItem*>& items) {
        QTableView& list = m_window->listView();
        list.clearSelection();
        for (core::AucItem* item : items)
            list.selectionModel()->select(m_window->model().index(m_window->model().rowOf(item), 0),
                                          QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::filesystem::path tempFolder() const {
        return std::filesystem::path(m_temp.path().toStdString());
    }

    bool trigger(int id) { return m_window->commands().trigger(id); }

    // Both pointers share one FakeClock. m_fakeClock keeps the concrete type for tests, and
    // m_clock is the base handle passed to the jobs, the window and the context.
    std::shared_ptr<core::FakeClock> m_fakeClock;
    std::shared_ptr<core::Clock> m_clock;
    QTemporaryDir m_temp;
    core::MemorySettings m_settings;
    core::CVeltoDoc m_doc;
    core::SiteConfig m_site;
    net::CookieJar m_jar;
    std::unique_ptr<net::InternetSession> m_session;
    // Declared before m_dispatcher, which is built with its address and so needs it constructed
    // first.
    QObject m_owner;
    app::QtDispatcher m_dispatcher{&m_owner};
    // The jobs, window and context are declared last so they are destroyed first, while the
    // document, settings, dispatcher and cookie jar they refer to still exist.
    std::unique_ptr<bidding::DocumentJobs> m_jobs;
    std::unique_ptr<ui::MainWindow> m_window;
    std::unique_ptr<ui::AppContext> m_context;
};

}  // namespace sorvikan::guitest

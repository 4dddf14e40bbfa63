/*
 * Each test gets one document, settings held in memory, a fake clock fixed at one instant and a
 * queue dispatcher, all wired into the AppContext that the panels take. Tests fill the document
 * through add() before open(), which builds the window, installs the panel commands and keeps the
 * returned Panels; until then m_window and m_panels are empty.
 */
#pragma once

// A main window with the panels installed over an in-memory document, for the panel tests.

#include <QApplication>
#include <memory>
#include <string>

#include "core/clock.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "net/queue_dispatcher.h"
#include "ui/app_context.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/panels/panel_commands.h"

namespace sorvikan::test {

class PanelFixture {
public:
    // m_context refers to m_doc, m_settings and m_clock, so those members must stay declared above
    // it; the static MessageBox and DialogRunner tables are cleared so replies queued by another
    // test cannot leak in.
    PanelFixture()
        : m_clock(std::make_shared<core::FakeClock>(
              std::chrono::system_clock::from_time_t(1797480000))),
          m_context{m_doc, m_settings, m_clock, nullptr, {}, {}, {}, nullptr, nullptr, {}} {
        m_context.dispatcher = &m_dispatcher;
        ui::MessageBox::clearAnswers();
        ui::MessageBox::clearShown();
        ui::DialogRunner::clearActions();
    }
    ~PanelFixture() {
        // The window is destroyed before the static tables are cleared.
        m_window.reset();
        ui::DialogRunner::clearActions();
        ui::MessageBox::clearAnswers();
    }

    // An auction in a group (created when missing) with a seller (added to the main list).
    core::AucItem* add(const std::string& id, const std::string& group = {},
                       const std::string& seller = {}, bool ended = false) {
        auto created = m_doc.createAuction(core::AucItemCreation(id));
        core::AucItem* item = m_doc.insertAuction(std::move(created));
        // An empty group name is looked up and created like any other name.
        if (!m_doc.groups().find(group)) m_doc.addGroup(group);
        item->GroupName.setKey(group);
        if (!seller.empty()) {
            m_doc.sellers().findOrCreate(seller);
            item->SellerId.setKey(seller);
        }
        item->Ended = ended ? 1 : 0;
        return item;
    }

    ui::Panels& open() {
        m_window = std::make_unique<ui::MainWindow>(m_doc, m_clock, m_settings, nullptr);
        m_window->setWindowState(Qt::WindowNoState);
        m_window->setGeometry(30, 40, 900, 600);
        m_panels = &ui::installPanelCommands(m_window->commands(), *m_window, m_context);
        return *m_panels;
    }

    // The auctions the main list shows now.
    std::size_t listed() const { return m_window->model().auctionCount(); }

    core::MemorySettings m_settings;
    core::CVeltoDoc m_doc;
    std::shared_ptr<core::FakeClock> m_clock;
    net::QueueDispatcher m_dispatcher;
    ui::AppContext m_context;
    std::unique_ptr<ui::MainWindow> m_window;
    ui::Panels* m_panels = nullptr;
};

}  // namespace sorvikan::test

/*
 * Provides a gtest fixture that builds a document holding three auctions, a main window over it
 * and an application context, then installs the dialog commands on the window's command table. A
 * test calls run with a dialog type and a script: the script is queued on DialogRunner as the next
 * action, so when the triggered command opens its dialog, the runner hands that dialog to the
 * script. DialogRunner and MessageBox keep static state, and the constructor clears it so that
 * queued actions and recorded messages from earlier tests are not seen. recordRedraws hooks the
 * model's dataChanged signal to collect the ids of the auctions whose rows change.
 */
#pragma once

// A main window over a small list, with the dialog commands installed and the dialogs driven
// by scripts instead of a person.

#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/memory_settings.h"
#include "core/velto_doc.h"
#include "qtimage/qt_image_codec.h"
#include "ui/app_context.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/dialogs/dialog_commands.h"
#include "ui/main_window.h"
#include "ui/message_box.h"

namespace sorvikan::dialogtest {

class DialogCommandTest : public ::testing::Test {
protected:
    // The fake clock is fixed at one moment, so any time-dependent text in the dialogs is the same
    // on every run. The optional from toTimeT is dereferenced without a check, so this moment must
    // convert.
    DialogCommandTest()
        : m_clock(std::make_shared<core::FakeClock>(std::chrono::system_clock::from_time_t(
              *core::OleDate::fromParts(2026, 12, 17, 12, 0, 0).toTimeT()))),
          m_context{m_doc,
                    m_settings,
                    m_clock,
                    nullptr,
                    core::SiteConfig{},
                    nullptr,
                    std::make_shared<qtimage::QtImageCodec>(),
                    nullptr,
                    nullptr,
                    {}} {
        // Creates the three auctions that item, select and the scripts look up by id.
        for (const char* id : {"a1", "b2", "c3"})
            m_doc.insertAuction(m_doc.createAuction(core::AucItemCreation(id)));
        m_window = std::make_unique<ui::MainWindow>(m_doc, m_clock, m_settings, nullptr);
        ui::installDialogCommands(m_window->commands(), *m_window, m_context);
        ui::DialogRunner::clearActions();
        ui::DialogRunner::clearOpened();
        ui::MessageBox::clearAnswers();
        ui::MessageBox::clearShown();
    }
    // The queue is cleared again on the way out, so a script a test queued but never used cannot
    // run in the next test.
    ~DialogCommandTest() override { ui::DialogRunner::clearActions(); }

    core::AucItem& item(const char* id) { return *m_doc.findAuction(id); }

    void select(const std::vector<const char*>& ids) {
        QItemSelectionModel& selection = *m_window->listView().selectionModel();
        // Any earlier selection is cleared first, so afterwards exactly the listed auctions are
        // selected, each as a whole row.
        selection.clearSelection();
        for (const char* id : ids) {
            const int row = m_window->model().rowOf(m_doc.findAuction(id));
            selection.select(m_window->model().index(row, 0),
                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }

    // Runs the command with one script for the dialog it opens.
    template <typename Dialog, typename Script>
    void run(int command, Script script) {
        ui::DialogRunner::setNextAction([script](QDialog& dialog) {
            auto* own = dynamic_cast<Dialog*>(&dialog);
            // ASSERT_NE inside a lambda returns only from the lambda, so for a dialog of the wrong
            // type the failure is recorded and the script is skipped.
            ASSERT_NE(own, nullptr);
            script(*own);
        });
        m_window->commands().trigger(command);
    }

    // Starts recording which auctions' rows are told to redraw.
    void recordRedraws() {
        m_redrawn.clear();
        // The model is passed as the context object, so the lambda is disconnected when the model
        // is destroyed. Each call adds another connection, so calling this twice records every
        // change twice.
        QObject::connect(&m_window->model(), &QAbstractItemModel::dataChanged, &m_window->model(),
                         [this](const QModelIndex& first, const QModelIndex& last) {
                             // Every row in the changed range is visited. Markers and rows without
                             // an item are skipped, so m_redrawn holds only auction ids, with a
                             // repeat whenever the same row changes again.
                             for (int row = first.row(); row <= last.row(); ++row) {
                                 core::AucItem* at = m_window->model().itemAt(row);
                                 if (at && !at->isMarker()) m_redrawn.push_back(at->AuctionId);
                             }
                         });
    }

    std::shared_ptr<core::FakeClock> m_clock;
    core::MemorySettings m_settings;
    core::CVeltoDoc m_doc;
    // Declared after the clock, settings and document that it is built from. Members are
    // initialised in declaration order whatever the initialiser list says, so those three already
    // exist when the context takes them.
    ui::AppContext m_context;
    std::unique_ptr<ui::MainWindow> m_window;
    std::vector<std::string> m_redrawn;
};

}  // namespace sorvikan::dialogtest

/*
 * Binds the bid and account commands of the main window to handlers that read the window's
 * selection, ask the bidding rules whether to refuse, open a dialog and then act on the document.
 * installBidCommands creates one shared BidCommands, and install() gives every handler a copy of
 * its shared pointer, so the object lives as long as the table keeps any handler. The reservation
 * and cancel handlers keep auction IDs across each modal step and look the auctions up again
 * afterwards. The bid, bid-test and sign-in commands act only when the context has a job runner.
 * applyLoginFailureRule is shared by the sign-in, account and status commands.
 */
#include "ui/bidding/bid_commands.h"

#include <QAction>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "bidding/document_jobs.h"
#include "bidding/reservation_rules.h"
#include "core/velto_doc.h"
#include "ui/app_context.h"
#include "ui/bidding/account_dialogs.h"
#include "ui/bidding/dlg_html_result.h"
#include "ui/bidding/progress_window.h"
#include "ui/bidding/reservation_dialogs.h"
#include "ui/command_ids.h"
#include "ui/command_table.h"
#include "ui/dialog_runner.h"
#include "ui/main_window.h"
#include "ui/message_box.h"
#include "ui/qt_text.h"

namespace sorvikan::ui {

namespace {

using core::AucItem;

// A modal window lets job ends run, and an import's filter may remove an auction meanwhile:
// the auctions are looked up again by ID before they are changed.
std::vector<std::string> idsOf(const std::vector<AucItem*>& items) {
    std::vector<std::string> ids;
    ids.reserve(items.size());
    for (const AucItem* item : items) ids.push_back(item->AuctionId);
    return ids;
}

std::vector<AucItem*> stillThere(const core::CVeltoDoc& doc, const std::vector<std::string>& ids) {
    std::vector<AucItem*> items;
    for (const std::string& id : ids) {
        // An ID that findAuction no longer finds is dropped without notice, so the result can be
        // shorter than ids, or empty.
        if (AucItem* item = doc.findAuction(id)) items.push_back(item);
    }
    return items;
}

// Shared by the handlers that serve it, so it lives as long as the command table keeps them.
class BidCommands : public std::enable_shared_from_this<BidCommands> {
public:
    BidCommands(CommandTable& table, MainWindow& window, AppContext& context)
        : m_table(table), m_window(window), m_context(context), m_doc(context.doc) {}

    void install() {
        using namespace cmd;
        // shared_from_this only works once the object is owned by a shared_ptr, so install() must
        // run after make_shared, as installBidCommands does.
        const std::shared_ptr<BidCommands> self = shared_from_this();
        // This enabling check greys out the bid, bid-test and sign-in actions while there is no
        // job runner; their handlers also return early on a null runner.
        const auto needsJobs = [self](QAction& a) {
            a.setEnabled(self->m_context.jobs != nullptr);
        };
        m_table.setHandler(Reserve, [self] { self->reserveOne(); });
        m_table.setHandler(ReserveMany, [self] { self->reserveMany(); });
        m_table.setHandler(CancelReservation, [self] { self->cancel(); });
        m_table.setHandler(
            BidNow, [self] { self->bidNow(); }, needsJobs);
        m_table.setHandler(
            BidTest, [self] { self->bidTest(); }, needsJobs);
        m_table.setHandler(
            Login, [self] { self->login(); }, needsJobs);
        m_table.setHandler(EditAccount, [self] { self->editAccount(); });
        // The status button gets no enabling check of its own and reuses the rule that follows a
        // sign-in.
        m_table.setHandler(LoginStatus,
                           [self] { applyLoginFailureRule(self->m_window, self->m_context); });
    }

private:
    // Without a site ID the reservation still goes on; the ID dialog follows once this command
    // has finished.
    void askForIdFirst() {
        // A user ID that is already set means there is nothing to ask. This check never stops the
        // reservation.
        if (!m_doc.userId().empty()) return;
        MessageBox::inform(&m_window, fromEngine(bidding::setIdFirstNote()));
        // With zero delay on the window, the account dialog opens only after the current command
        // has returned to the event loop. The lambda captures this, so the BidCommands object must
        // still be alive when the timer fires.
        QTimer::singleShot(0, &m_window, [this] { m_table.trigger(cmd::EditAccount); });
    }

    void reserveOne() {
        askForIdFirst();
        const std::vector<AucItem*> selected = m_window.selectedAuctions();
        // Any selection other than exactly one auction passes null and leaves the refusal rule to
        // explain why; for example, two selected auctions give single == nullptr.
        AucItem* single = selected.size() == 1 ? selected.front() : nullptr;
        // The rule gets the item and the local time from the context's clock. When it returns a
        // message, only that message is shown.
        if (const auto refusal = bidding::reserveOneRefusal(single, m_context.clock->nowLocal())) {
            MessageBox::inform(&m_window, fromEngine(*refusal));
            return;
        }
        // The ID is taken before the modal dialog so that the auction can be found again after it.
        const std::string id = single->AuctionId;
        DlgBidReserves dialog(*single, m_context.settings, m_context.clock, &m_window);
        if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
        // If the auction was removed while the dialog was open, the accepted values are discarded.
        AucItem* item = m_doc.findAuction(id);
        if (!item) return;
        // The seconds and amount are the values that the dialog's accept() checked.
        m_doc.reserveOne(*item, dialog.seconds(), dialog.amount());
        m_doc.redrawItem(*item);
    }

    void reserveMany() {
        askForIdFirst();
        const std::vector<AucItem*> selected = m_window.selectedAuctions();
        // Only the size of the selection is checked here, not the auctions themselves.
        if (const auto refusal = bidding::reserveManyRefusal(selected.size())) {
            MessageBox::inform(&m_window, fromEngine(*refusal));
            return;
        }
        const std::vector<std::string> ids = idsOf(selected);
        DlgBidReserveMulti dialog(selected, m_context.settings, &m_window);
        if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
        // Auctions removed during the dialog are skipped, so reserveMany can receive an empty list
        // here; cancel instead returns on empty.
        const std::vector<AucItem*> items = stillThere(m_doc, ids);
        m_doc.reserveMany(items, dialog.seconds(), dialog.amount());
        for (AucItem* item : items) m_doc.redrawItem(*item);
    }

    void cancel() {
        const std::vector<AucItem*> selected = m_window.selectedAuctions();
        if (const auto refusal = bidding::cancelRefusal(selected.size())) {
            MessageBox::inform(&m_window, fromEngine(*refusal));
            return;
        }
        const std::vector<std::string> ids = idsOf(selected);
        // The question is asked after the IDs are saved, because its modal loop can let the
        // document change.
        if (MessageBox::ask(&m_window, fromEngine(bidding::cancelQuestion())) != QMessageBox::Yes)
            return;
        const std::vector<AucItem*> items = stillThere(m_doc, ids);
        if (items.empty()) return;
        m_doc.cancelReservations(items);
        for (AucItem* item : items) m_doc.redrawItem(*item);
    }

    // Both bid commands refuse the whole selection when one auction has no amount.
    bool refused(const std::vector<AucItem*>& items) {
        const auto refusal = bidding::bidNowRefusal(items);
        if (refusal) MessageBox::inform(&m_window, fromEngine(*refusal));
        return refusal.has_value();
    }

    void bidNow() {
        if (!m_context.jobs) return;
        // No is the default button, so pressing Enter alone does not bid.
        if (MessageBox::ask(&m_window, fromEngine(bidding::bidNowQuestion()),
                            QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No) != QMessageBox::Yes)
            return;
        // The selection is read after the question, and the job runner gets the pointers with no
        // modal step in between.
        const std::vector<AucItem*> items = m_window.selectedAuctions();
        if (refused(items)) return;
        m_context.jobs->bids().BidNow(items);
    }

    void bidTest() {
        if (!m_context.jobs) return;
        const std::vector<AucItem*> items = m_window.selectedAuctions();
        if (refused(items)) return;
        std::string report;
        {
            ProgressWindow progress(&m_window, m_context.settings);
            progress.open();
            report = m_context.jobs->bids().BidTest(items, progress);
        }
        // The result window writes the report under the context's temporary folder, and the file
        // goes when that window closes.
        DlgHtmlResult result(report, m_context.settings, m_context.tempFolder, &m_window);
        DialogRunner::exec(result);
    }

    void login() {
        if (!m_context.jobs) return;
        m_doc.EnsureLogin(true);
        // The rule reads the login state that EnsureLogin left behind.
        applyLoginFailureRule(m_window, m_context);
    }

    void editAccount() {
        DlgEditUserId dialog(fromEngine(m_doc.userId()), fromEngine(m_doc.password()),
                             m_context.settings, &m_window);
        if (DialogRunner::exec(dialog) != QDialog::Accepted) return;
        // After an accepted edit, the account is stored first and the failure rule is checked
        // second.
        m_doc.SetAccount(dialog.userId(), dialog.password());
        // Without network no sign-in was tried, so there is no failure to explain.
        if (m_context.jobs) applyLoginFailureRule(m_window, m_context);
    }

    // All four are references, so the table, window and context must outlive every handler that
    // holds this object.
    CommandTable& m_table;
    MainWindow& m_window;
    AppContext& m_context;
    core::CVeltoDoc& m_doc;
};

}  // namespace

void installBidCommands(CommandTable& table, MainWindow& window, AppContext& context) {
    // The temporary shared pointer is dropped here, and only the handlers' copies keep the object
    // alive.
    std::make_shared<BidCommands>(table, window, context)->install();
}

void applyLoginFailureRule(MainWindow& window, AppContext& context) {
    const core::LoginPhase state = context.doc.loginState();
    // A sign-in that is still in progress counts as no failure, so it shows nothing.
    if (state == core::LoginPhase::LoggingIn || state == core::LoginPhase::LoggedIn) return;
    DlgLoginFailed dialog(fromEngine(context.doc.loginMessage()), &window);
    DialogRunner::exec(dialog);
}

}  // namespace sorvikan::ui

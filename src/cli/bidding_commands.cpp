#include "cli/bidding_commands.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <ostream>
#include <thread>
#include <vector>

#include "bidding/bid_scheduler.h"
#include "bidding/reservation_rules.h"
#include "bidding/second_ticker.h"
#include "cli/bid_watch_setup.h"
#include "cli/job_session.h"
#include "cli/list_file_access.h"
#include "cli/list_guard.h"
#include "cli/site_time_lines.h"
#include "core/atomic_file.h"
#include "core/cp932.h"
#include "core/save_retry.h"
#include "core/velto_doc.h"
#include "net/job_runner.h"
#include "site/chain_estimate.h"
#include "tools/clock_sync.h"
#include "tools/site_time_keeper.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;
using core::cp932::toUtf8;
using namespace std::chrono_literals;

// A time page slower than this is not waited for.
constexpr std::chrono::seconds kTimePageTimeout{10};
// How long `run` waits for the site's time before its first tick.
constexpr std::chrono::seconds kFirstSiteTimeWait{20};

std::string clockText(const core::Clock& clock) {
    auto now = clock.now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(ms));
    return text;
}

// One line per event: time, auction ID (or "-"), what happened.
class EventPrinter : public bidding::DocumentJobsListener {
public:
    EventPrinter(std::ostream& out, const core::Clock& clock, core::CVeltoDoc& doc)
        : m_out(out), m_clock(clock), m_doc(doc) {}

    void line(std::string_view id, const std::string& what) {
        m_out << clockText(m_clock) << "  " << (id.empty() ? "-" : id) << "  " << what << '\n'
              << std::flush;
    }

    void itemInfoEnded(core::AucItem& item, bool cancelled) override {
        if (cancelled) return;
        if (m_lastBid[item.AuctionId] != item.BidValue) reportDecision(item);
        if (item.AucItemValue == core::JobStatus::Failed) {
            line(item.AuctionId, "refresh failed: " + toUtf8(item.AucItemMsg));
            return;
        }
        std::string what = "refreshed: " + std::to_string(item.CurrentPrice) + " yen, " +
                           std::to_string(item.BidCount) + " bids";
        if (item.Ended)
            what += item.HighestBidder.empty() ? ", ended"
                                               : ", ended, won by " + toUtf8(item.HighestBidder);
        line(item.AuctionId, what);
    }
    void loginEnded(bool cancelled) override {
        if (cancelled) return;
        if (m_doc.loginState() == core::LoginPhase::LoggedIn)
            line({}, "login ok");
        else
            line({}, "login failed: " + toUtf8(m_doc.loginMessage()));
    }
    void bidEnded(const std::string& id, core::AucItem* item, bool cancelled) override {
        if (!item) return;
        m_lastBid[id] = item->BidValue;
        if (cancelled && item->BidValue != core::BidStatus::Failed) return;
        if (item->BidValue == core::BidStatus::Placed)
            line(id, "bid placed: " + std::to_string(item->BidPrice) + " yen");
        else if (item->BidValue == core::BidStatus::Failed ||
                 item->BidValue == core::BidStatus::Refused)
            line(id, "bid failed: " + toUtf8(item->BidMsg));
        else if (item->BidValue == core::BidStatus::OutcomeUnknown)
            line(id, "bid outcome unknown: checking the auction before anything is sent again");
        else if (item->BidValue == core::BidStatus::Stopped)
            line(id, "bid stopped");
    }

    // A refresh decided a bid: taken and leading, outbid, won, or not taken after all.
    void reportDecision(const core::AucItem& item) {
        const core::BidStatus was = m_lastBid[item.AuctionId];
        m_lastBid[item.AuctionId] = item.BidValue;
        if (was != core::BidStatus::Placed && was != core::BidStatus::OutcomeUnknown) return;
        switch (item.BidValue) {
            case core::BidStatus::Placed:
                if (was == core::BidStatus::OutcomeUnknown)
                    line(item.AuctionId, "bid confirmed by the refresh: the site took it");
                break;
            case core::BidStatus::Won:
                line(item.AuctionId, "won");
                break;
            case core::BidStatus::Outbid:
                line(item.AuctionId, "outbid");
                break;
            case core::BidStatus::Failed:
                line(item.AuctionId, "bid not taken: " + toUtf8(item.BidMsg));
                break;
            default:
                break;
        }
    }

    // What a tick changed: bids started, stopped by a win limit, or refused before they began.
    // A bid's start names the chain estimate it was started by.
    void reportTick(const std::vector<bidding::BidScheduler::BidChange>& changes,
                    const bidding::BidScheduler& bids) {
        for (const auto& [item, was] : changes) {
            if (item->BidValue == was) continue;
            if (item->BidValue == core::BidStatus::Running)
                line(item->AuctionId,
                     "bid started: " + std::to_string(item->BidPrice) + " yen, chain estimate " +
                         site::leadText(
                             bids.chainEstimate().chainLead(bids.jobSetup().site.itemPageHost())));
            else if (item->BidValue == core::BidStatus::WinLimitReached)
                line(item->AuctionId, "win limit reached");
            else if (item->BidValue == core::BidStatus::Failed &&
                     m_doc.loginState() == core::LoginPhase::LoggingIn)
                // The list keeps the login failure's text for this second; it is only a wait,
                // and the bid fires on a tick after the login while its window lasts.
                line(item->AuctionId, "bid waits for the login under way");
            else if (item->BidValue == core::BidStatus::Failed)
                line(item->AuctionId, "bid failed: " + toUtf8(item->BidMsg));
            m_lastBid[item->AuctionId] = item->BidValue;
        }
    }

private:
    std::ostream& m_out;
    const core::Clock& m_clock;
    core::CVeltoDoc& m_doc;
    // Each auction's bid status as last reported.
    std::map<std::string, core::BidStatus> m_lastBid;
};

// A reservation that may still fire, or a bid whose outcome a refresh has yet to decide: an
// amount, and an auction that has not ended (an end time not yet known counts as not ended).
// Placed, stopped, refused and win-limited reservations can no longer fire.
bool canStillFire(const core::AucItem& item, const core::OleDate& now) {
    if (item.BidPrice <= 0 || item.Ended) return false;
    if (!core::bidMayFire(item.BidValue) && !core::bidUndecided(item.BidValue)) return false;
    return !item.EndTime.isValid() || now < item.EndTime;
}

// Blocks SIGINT and SIGTERM on the calling thread for its lifetime. Taken before the run starts
// any thread (the list owner's channel, the site-time keeper, the job pools): a thread that did
// not block them could take the signal, whose default action ends the process unsaved.
class BlockedStopSignals {
public:
    BlockedStopSignals() {
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set, &m_previous);
    }
    ~BlockedStopSignals() { pthread_sigmask(SIG_SETMASK, &m_previous, nullptr); }
    BlockedStopSignals(const BlockedStopSignals&) = delete;
    BlockedStopSignals& operator=(const BlockedStopSignals&) = delete;

private:
    sigset_t m_previous{};
};

// SIGINT and SIGTERM are taken by a thread of their own while the command runs, which hands
// them to the owner loop as a posted task: a handler could not safely wake the loop.
class StopSignals {
public:
    explicit StopSignals(std::function<void()> onStop) : m_onStop(std::move(onStop)) {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGINT);
        sigaddset(&m_set, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_previous);
        // Waits without a timeout, so that a long unattended run is not woken ten times a
        // second for nothing; the destructor wakes it with a signal of its own set.
        m_thread = std::thread([this] {
            int signal = 0;
            if (sigwait(&m_set, &signal) == 0 && !m_done.load()) m_onStop();
        });
    }
    ~StopSignals() {
        m_done.store(true);
        pthread_kill(m_thread.native_handle(), SIGTERM);
        m_thread.join();
        pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }

private:
    std::function<void()> m_onStop;
    sigset_t m_set{};
    sigset_t m_previous{};
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// The saves of a running list (core::SaveRetry): a failure is reported loudly and bidding goes
// on with the document in memory until a later try succeeds.
class RunSaver {
public:
    RunSaver(CliContext& context, const fs::path& path, core::CVeltoDoc& doc, EventPrinter& events)
        : m_doc(doc),
          m_events(events),
          m_retry([&context, path, &doc] { return trySaveList(context, path, doc); }) {}

    void tick() { report(m_retry.tick(m_doc.isModified(), std::chrono::steady_clock::now())); }
    // Empty when saved, else why not.
    std::string saveNow() {
        report(m_retry.saveNow(std::chrono::steady_clock::now()));
        return m_retry.failing() ? m_retry.lastError() : std::string();
    }
    // The last save: when it fails, run stays (no bid runs any more) and tries again after each
    // pause until it succeeds or is stopped; then the failure ends the command.
    void saveBeforeExit(net::QueueDispatcher& dispatcher, const std::function<bool()>& stopped) {
        if (!m_doc.isModified() && !m_retry.failing()) return;
        saveNow();
        while (m_retry.failing() && !stopped()) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(
                m_retry.nextTry() - std::chrono::steady_clock::now());
            dispatcher.runUntil(stopped, std::max(left, 0ms));
            if (!stopped()) saveNow();
        }
        if (m_retry.failing())
            fail("the list was NOT saved: " + m_retry.lastError() +
                 "; its changes since the last save are lost");
    }

private:
    void report(core::SaveRetry::Outcome outcome) {
        using Outcome = core::SaveRetry::Outcome;
        if (outcome == Outcome::Failed) {
            m_events.line({}, "SAVE FAILED (" + std::to_string(m_retry.failures()) +
                                  "): " + m_retry.lastError() +
                                  "; bidding goes on, the list stays in memory, next try in " +
                                  std::to_string(m_retry.pause().count() / 1000) + " s");
            m_wasFailing = true;
        } else if (outcome == Outcome::Saved && m_wasFailing) {
            m_events.line({}, "saved again");
            m_wasFailing = false;
        }
    }

    core::CVeltoDoc& m_doc;
    EventPrinter& m_events;
    core::SaveRetry m_retry;
    bool m_wasFailing = false;
};

// One line for each change another process handed to this run.
struct ForwardedChangePrinter {
    EventPrinter& events;
    void operator()(const core::OwnerRequest& request, const core::OwnerReply& reply) const {
        std::string line = "change from another process:";
        for (const std::string& arg : request.args) line += " " + arg;
        if (reply.status != 0) line += " (refused)";
        events.line({}, line);
    }
};

void requireAccount(const core::CVeltoDoc& doc, std::string_view command) {
    if (doc.userId().empty() || doc.password().empty())
        fail(std::string(command) +
             ": the list has no account; set one with: sorvikan-cli account FILE.qvl --user ID "
             "--password-stdin");
}

// Signs in and waits for the outcome; fails with the site's message.
void signIn(JobSession& session, core::CVeltoDoc& doc, EventPrinter& events) {
    session.jobs().setListener(&events);
    session.jobs().ensureLogin(true);
    if (!session.waitForJobs(5min)) fail("login: the site did not answer in time");
    if (doc.loginState() != core::LoginPhase::LoggedIn)
        fail("login failed: " + toUtf8(doc.loginMessage()));
}

void runLogin(CliContext& context, const ParsedArgs& args) {
    if (args.positional.size() != 1) fail("login: give the list file (see sorvikan-cli --help)");
    core::CVeltoDoc doc;
    loadList(context, args.positional[0], doc);
    requireAccount(doc, "login");
    JobSession session(context, doc);
    EventPrinter events(context.out, *session.clock(), doc);
    signIn(session, doc, events);
}

class TerminalProgress : public net::JobProgress {
public:
    explicit TerminalProgress(std::ostream& err) : m_err(err) {}
    void setText(std::string text) override { m_err << toUtf8(text) << '\n'; }
    void setRange(int) override {}
    void setPosition(int) override {}
    bool isCancelRequested() override { return false; }

private:
    std::ostream& m_err;
};

void runBid(CliContext& context, const ParsedArgs& args) {
    if (args.positional.size() < 2)
        fail("bid: give the list file and auction IDs (see sorvikan-cli --help)");
    fs::path path = args.positional[0];
    core::CVeltoDoc doc;
    loadList(context, path, doc);
    std::vector<core::AucItem*> items;
    for (std::size_t i = 1; i < args.positional.size(); ++i) {
        core::AucItem* item = doc.findAuction(args.positional[i]);
        if (!item) fail("bid: no auction " + args.positional[i] + " in the list");
        items.push_back(item);
    }
    if (auto refusal = bidding::bidNowRefusal(items)) failWithText(*refusal);
    requireAccount(doc, "bid");
    JobSession session(context, doc);
    EventPrinter events(context.out, *session.clock(), doc);
    signIn(session, doc, events);

    if (args.has("test")) {
        TerminalProgress progress(context.err);
        std::string report = session.jobs().bids().BidTest(items, progress);
        if (auto out = args.value("output")) {
            // The page declares Shift_JIS, so the file keeps the program's own bytes. It holds
            // the live form keys of the account's bid pages: only the user may read it.
            core::AtomicFile file(fs::path(*out), core::AtomicFile::Mode::Private);
            if (!file.open() || !file.write(report) || !file.commit())
                fail("bid: cannot write " + *out + ": " + file.error());
            context.out << "bid test report written to " << *out << '\n';
        } else {
            context.out << toUtf8(report);
        }
        return;
    }
    // Immediate bids go into the bid log too.
    CliBidWatch watch(doc, *session.clock(), session.jobs(), session.dispatcher(), events,
                      [&](const std::string& n) { events.line({}, n); });
    session.jobs().bids().BidNow(items);
    if (!session.waitForJobs(10min)) fail("bid: the site did not answer in time");
    saveList(context, path, doc);
    bool ok = true;
    for (const std::string& id :
         std::vector<std::string>(args.positional.begin() + 1, args.positional.end())) {
        const core::AucItem* item = doc.findAuction(id);
        if (item && item->BidValue == core::BidStatus::Failed) ok = false;
    }
    if (!ok) fail("bid: not every bid was placed");
}

void runRun(CliContext& context, const ParsedArgs& args) {
    if (args.positional.size() != 1) fail("run: give the list file (see sorvikan-cli --help)");
    fs::path path = args.positional[0];
    const bool untilDone = args.has("until-done");
    // A file-size limit reached while saving must fail that save (EFBIG), which is retried,
    // rather than end the process and every bid it would still place.
    ::signal(SIGXFSZ, SIG_IGN);
    const BlockedStopSignals blocked;
    ListOwnerSession owner(path, "sorvikan-cli run");
    core::CVeltoDoc doc;
    loadList(context, path, doc);
    owner.loaded();
    JobSession session(context, doc);
    // Every decision of the run (bid moments, "ended", the lines' times) is on the site's time.
    core::SiteTimeClock& clock = session.siteClock();
    EventPrinter events(context.out, clock, doc);
    // The bid log and the sleep guard run beside the printer.
    CliBidWatch watch(
        doc, clock, session.jobs(), session.dispatcher(), events,
        [&](const std::string& note) { events.line({}, note); }, clock.pair());
    if (doc.userId().empty() || doc.password().empty())
        events.line({}, "no account in the list: reservations cannot be bid");

    std::atomic<bool> stopping{false};
    net::QueueDispatcher& dispatcher = session.dispatcher();
    // A measurement that moved the site's time wakes the wait, which then aims anew.
    bool siteTimeMoved = false;
    // Job ends are delivered while the loop waits for the next second.
    bidding::SecondTicker ticker(
        clock, bidding::SecondTicker::kDefaultMargin, [&](core::Clock::TimePoint deadline) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock.now());
            dispatcher.runUntil(
                [&] { return stopping.load() || std::exchange(siteTimeMoved, false); },
                std::max(left, 0ms));
            return true;
        });
    StopSignals signals([&] {
        dispatcher.post([&] {
            stopping.store(true);
            ticker.stop();
        });
    });
    // After the signals are taken: the keeper's thread must not be the one a SIGTERM ends.
    tools::SiteTimeKeeper::Options keeping;
    keeping.dateCheck = session.dateCheck();
    keeping.onMeasured = [&dispatcher, &siteTimeMoved] {
        dispatcher.post([&siteTimeMoved] { siteTimeMoved = true; });
    };
    tools::SiteTimeKeeper siteTime(
        clock, std::make_unique<tools::HttpTimePage>(session.site(), kTimePageTimeout),
        std::make_shared<core::SystemClock>(), std::move(keeping));
    SiteTimeLines siteTimeLines;
    const auto reportSiteTime = [&] {
        for (const tools::SiteTimeKeeper::Report& report : siteTime.tick(doc))
            for (const std::string& line : siteTimeLines.lines(report)) events.line({}, line);
    };
    RunSaver saver(context, path, doc, events);
    // Commands handed to the run judge "ended" on its site clock.
    OwnedList owned{doc, [&] { return saver.saveNow(); }, &clock};
    std::string serveError;
    if (!owner.serve(context, owned, dispatcher, ForwardedChangePrinter{events}, serveError))
        events.line({}, "changes from other processes are refused: " + serveError);

    // The site's time is measured before the first tick: a reservation must not fire on the
    // machine's clock where the site's differs. A time page that does not answer in time holds
    // the run no longer; its measurement lands when it ends.
    reportSiteTime();
    dispatcher.runUntil([&] { return stopping.load() || siteTime.settled(); }, kFirstSiteTimeWait);
    reportSiteTime();
    if (!siteTime.settled())
        events.line({},
                    "site clock: the time page has not answered yet; bids keep to this "
                    "machine's clock until it does");

    if (!args.has("no-refresh")) {
        std::vector<core::AucItem*> all(doc.auctions().begin(), doc.auctions().end());
        doc.RefreshAuctions(all, false);
    }
    std::vector<bidding::BidScheduler::BidChange> changes;
    bool ticking = true;
    const auto bidStep = [&] {
        changes.clear();
        watch.watch().beforeBidTick();
        session.jobs().bids().BidTick(&changes);
        events.reportTick(changes, session.jobs().bids());
        while (auto change = session.jobs().bids().chainEstimate().takeNoticeableChange())
            events.line({}, "chain estimate for " + change->host + ": " +
                                site::leadText(change->lead) + " before the moment");
        watch.watch().afterBidTick(changes);
    };
    // A login that due reservations waited for (the site dropped the session inside their
    // window) lets them start at once rather than at the next second.
    session.jobs().bids().setStepRequest([&] {
        dispatcher.post([&] {
            if (ticking && !stopping.load()) bidStep();
        });
    });
    const struct StepRequestReset {
        bidding::BidScheduler& bids;
        ~StepRequestReset() { bids.setStepRequest({}); }
    } stepRequestReset{session.jobs().bids()};
    ticker.run([&] {
        if (stopping.load()) return false;
        reportSiteTime();
        bidStep();
        saver.tick();
        if (untilDone && session.jobs().activeJobs() == 0) {
            core::OleDate now = clock.nowLocal();
            bool pending = false;
            for (const core::AucItem* item : doc.auctions())
                pending = pending || canStillFire(*item, now);
            if (!pending) {
                events.line({}, "no reservation can fire any more");
                return false;
            }
        }
        return true;
    });
    ticking = false;
    if (stopping.load()) events.line({}, "stopping: cancelling all communication");
    owner.stopServing();
    session.jobs().cancelAll();
    session.waitForJobs(2min);
    saver.saveBeforeExit(dispatcher, [&] { return stopping.load(); });
}

}  // namespace

std::vector<CommandSpec> biddingCommands() {
    return {
        {"run", {{"until-done", false}, {"no-refresh", false}}, runRun},
        {"bid", {{"test", false}, {"output", true}}, runBid, ListUse::Write},
        {"login", {}, runLogin},
    };
}

}  // namespace sorvikan::cli

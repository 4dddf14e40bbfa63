#include "site/bid_job.h"

#include <algorithm>
#include <utility>

#include "core/auc_item.h"
#include "core/site_addresses.h"
#include "core/text_table.h"
#include "net/activity_log.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "site/chain_estimate.h"
#include "site/form_target.h"
#include "site/page_text.h"

namespace sorvikan::site {
namespace {

constexpr core::TextId kBadResponse = core::TextId::BadResponse;
using Micros = std::chrono::microseconds;

Micros elapsedSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<Micros>(std::chrono::steady_clock::now() - start);
}

// How long a request took to reach the site on its connection as it was: what went before the
// request could go (nothing much on a kept connection), then half the exchange (the other half
// is the answer's way back).
Micros oneWayOf(const net::HttpClient::Timing& timing) {
    if (timing.firstByte <= timing.ready) return timing.ready;
    return timing.ready + (timing.firstByte - timing.ready) / 2;
}

std::string originOfAddress(std::string_view address) {
    const auto parts = core::splitAddress(address);
    return parts ? originOf(parts->scheme, parts->host, parts->port) : std::string();
}

}  // namespace

BidJob::BidJob(net::ConnectionInfo connection, core::SiteConfig site, std::string auctionId,
               std::string_view password, std::int32_t amount, bool test)
    : WorkerJob(net::JobKind::BidForItem, std::move(connection), std::move(auctionId)),
      m_site(std::move(site)),
      m_password(password),
      m_amount(amount),
      m_test(test) {}

bool BidJob::Run() {
    net::ActivityTrace trace(activityLog(), key(), std::string(net::activityName(kind())));
    if (m_moment.clock && m_estimate && activityLog() && activityLog()->isEnabled()) {
        const std::string lead = leadText(m_estimate->chainLead(m_site.itemPageHost()));
        activityLog()->append(
            net::activityLine(activityLog()->localNow(), key(),
                              core::textf(core::TextId::BidHeldForMoment, lead.c_str()), false));
    }
    net::HttpClient* http = requireClient();
    if (!http) return false;
    const auto chainStart = std::chrono::steady_clock::now();
    auto stopped = [&](std::string& error) {
        return endAfterFetchFailure(trace, std::move(error));
    };
    // A page without the expected form is the login form when the session has gone: that is
    // told apart, so the owner signs in again instead of failing every bid until the login's
    // validity runs out.
    auto refuse = [&] {
        if (isSignInPage(m_pageText)) {
            m_outcome = Outcome::SignedOut;
            setError(std::string(core::text(core::TextId::SessionExpired)));
        } else {
            setError(std::string(core::text(kBadResponse)));
        }
        return false;
    };

    // Always the plain item-page host: the bid form must come from the page the site hands out
    // now, wherever the auction was last seen.
    std::string page, error;
    auto sent = std::chrono::steady_clock::now();
    if (!net::fetchTextByGet(*http, m_site.itemPageHost(), "/jp/auction/" + key(), 80, page, error))
        return stopped(error);
    noteAnswerDate(sent);
    addPage();
    m_pageText = std::move(page);
    // Every exchange tells how far the site is; the page's host is where the forms came from.
    const net::HttpClient::Timing pageTiming = http->lastTiming();
    const std::string pageOrigin = originOfAddress(http->finalAddress());
    auto noteExchange = [&](const std::string& origin, const net::HttpClient::Timing& timing) {
        if (m_estimate)
            m_estimate->noteExchange(origin, timing.ready, timing.firstByte, timing.newConnection);
    };
    noteExchange(pageOrigin, pageTiming);

    const std::optional<BidForm> form = readBidForm(m_pageText);
    if (!form) return refuse();
    const auto target = siteFormTarget(m_site, form->action);
    if (!target) return refuse();
    {
        SecretString body;
        appendBidRequestBody(body, *form, key(), userKey(), m_amount, m_password.view());
        sent = std::chrono::steady_clock::now();
        if (!net::fetchTextByPost(*http, target->host, target->object, target->port, body.view(),
                                  page, error))
            return stopped(error);
        noteAnswerDate(sent);
    }
    addPage();
    m_pageText = std::move(page);
    const net::HttpClient::Timing formTiming = http->lastTiming();
    const std::string formOrigin = originOf(target->scheme, target->host, target->port);
    noteExchange(formOrigin, formTiming);
    if (m_estimate) m_estimate->noteFormOrigin(pageOrigin, formOrigin);
    if (m_test) {
        // The test's chain is a bid's up to its confirmation form.
        if (m_estimate) m_estimate->noteChain(m_site.itemPageHost(), elapsedSince(chainStart));
        trace.setSucceeded();
        return true;
    }

    const std::optional<ConfirmForm> confirm = readConfirmForm(m_pageText);
    if (!confirm) {
        // The preview step's refusal (the amount too low, the auction ended) is the site's
        // word like the final page's.
        const FinalPage said = readFinalPage(m_pageText);
        if (said.kind == FinalPage::Kind::Refused) return endRefused(said);
        return refuse();
    }
    const auto confirmTarget = siteFormTarget(m_site, confirm->action);
    if (!confirmTarget) return refuse();
    const std::string confirmOrigin =
        originOf(confirmTarget->scheme, confirmTarget->host, confirmTarget->port);
    if (m_estimate) {
        m_estimate->noteFormOrigin(pageOrigin, confirmOrigin);
        m_estimate->noteChain(m_site.itemPageHost(), elapsedSince(chainStart));
    }
    // Until the estimate knows better, this chain's own exchanges tell how long the final
    // request takes to reach the site, counting a set-up only where it will pay one.
    SendFallback fallback;
    if (!formTiming.newConnection)
        fallback.kept = oneWayOf(formTiming);
    else if (!pageTiming.newConnection && pageTiming.firstByte > Micros::zero())
        fallback.kept = oneWayOf(pageTiming);
    else
        fallback.kept = (formTiming.firstByte - formTiming.ready) / 2;
    if (formTiming.newConnection)
        fallback.opened = std::max(fallback.kept, formTiming.firstByte - fallback.kept);
    else
        // A new connection costs at least a round trip, and one more for https.
        fallback.opened = fallback.kept * (confirmTarget->scheme == "https" ? 5 : 3);
    // A stop during the hold is final: nothing goes out after it.
    if (!holdUntilMoment(*http, confirm->action, confirmOrigin, fallback)) return stopped(error);
    m_confirmationSent = true;
    sent = std::chrono::steady_clock::now();
    if (!net::fetchTextByPost(*http, confirmTarget->host, confirmTarget->object,
                              confirmTarget->port, confirmRequestBody(*confirm), page, error)) {
        // Whatever broke the answer, the site may have taken the bid.
        m_outcome = Outcome::OutcomeUnknown;
        return stopped(error);
    }
    noteAnswerDate(sent);
    const net::HttpClient::Timing finalTiming = http->lastTiming();
    noteExchange(confirmOrigin, finalTiming);
    if (m_estimate && !finalTiming.newConnection)
        m_estimate->noteSend(confirmOrigin, oneWayOf(finalTiming));
    addPage();
    m_pageText = std::move(page);
    const FinalPage said = readFinalPage(m_pageText);
    switch (said.kind) {
        case FinalPage::Kind::SignIn:
            m_outcome = Outcome::SignedOut;
            setError(std::string(core::text(core::TextId::SessionExpired)));
            return false;
        case FinalPage::Kind::Refused:
            return endRefused(said);
        case FinalPage::Kind::Accepted:
        case FinalPage::Kind::Unrecognised:
            break;
    }
    m_outcome = Outcome::Accepted;
    m_belowReservePrice = readBelowReservePrice(m_pageText);
    trace.setSucceeded();
    return true;
}

bool BidJob::holdUntilMoment(const net::HttpClient& http, std::string_view action,
                             std::string_view origin, const SendFallback& fallback) {
    if (!m_moment.clock) return !cancelSignal().isRaised();
    core::Clock& clock = *m_moment.clock;
    // Looked at again on every step: a connection the server closes during the hold costs the
    // final request a new one, and that set-up must leave earlier.
    auto leaveAt = [&] {
        const bool kept = http.hasOpenConnection(action);
        const auto connection =
            kept ? ChainEstimate::Connection::Kept : ChainEstimate::Connection::New;
        const Micros send = (m_estimate ? m_estimate->sendLead(origin, connection) : std::nullopt)
                                .value_or(kept ? fallback.kept : fallback.opened);
        // Reaching the site at the due moment, and never after the auction's end.
        return std::min(m_moment.due - send, m_moment.end - send - kEndSafety);
    };
    if (clock.now() < leaveAt()) announceWaiting();
    while (!cancelSignal().isRaised()) {
        const core::Clock::TimePoint now = clock.now();
        const core::Clock::TimePoint leave = leaveAt();
        if (now >= leave) return true;
        // In steps, so that a stop ends the hold at once whatever clock is waited on.
        clock.sleepUntil(std::min(leave, now + kHoldStep));
    }
    return false;
}

bool BidJob::endRefused(const FinalPage& said) {
    m_outcome = Outcome::Refused;
    m_retryable = said.retryable;
    const std::string reason =
        said.reason.empty() ? std::string(core::text(core::TextId::BidRefusedBySite)) : said.reason;
    setError(core::textf(core::TextId::BidFailedBecause, reason.c_str()));
    return false;
}

void appendBidRequestBody(SecretString& body, const BidForm& form, std::string_view auctionId,
                          std::string_view userId, std::int32_t amount, std::string_view password) {
    body.append(".challenge=");
    body.append(form.challenge);
    body.append("&ItemID=");
    body.append(auctionId);
    body.append("&itemStyles=&login=");
    body.append(UrlEncode(userId));
    body.append("&cc=jp&md5=&Quantity=1&Bid=");
    body.append(std::to_string(amount));
    body.append("&passwd=");
    std::string encoded = UrlEncode(password);
    body.append(encoded);
    wipe(encoded);
    body.append("&bidType=");
    body.append(form.bidType);
}

std::string confirmRequestBody(const ConfirmForm& form) {
    std::string body;
    for (std::size_t i = 0; i < ConfirmForm::kFieldNames.size(); ++i) {
        if (i) body += '&';
        body.append(ConfirmForm::kFieldNames[i]).append("=").append(form.values[i]);
    }
    return body;
}

void applyBidResult(core::AucItem& item, const BidJob& job) {
    if (job.isTest()) return;
    item.BidMsg.clear();
    switch (job.outcome()) {
        case BidJob::Outcome::Accepted:
            item.BidValue = core::BidStatus::Placed;
            if (job.belowReservePrice()) item.CurrentPrice = *job.belowReservePrice();
            return;
        case BidJob::Outcome::OutcomeUnknown:
            item.BidValue = core::BidStatus::OutcomeUnknown;
            item.BidMsg = std::string(core::text(core::TextId::FinalPageUnreadable));
            return;
        case BidJob::Outcome::Refused:
            item.BidValue = job.retryable() ? core::BidStatus::Failed : core::BidStatus::Refused;
            item.BidMsg = job.errorMessage();
            return;
        case BidJob::Outcome::SignedOut:
        case BidJob::Outcome::Failed:
            item.BidValue = core::BidStatus::Failed;
            item.BidMsg = job.errorMessage();
            return;
    }
}

void reviewBidAfterRefresh(core::AucItem& item, std::string_view userId) {
    const bool leading = !userId.empty() && item.HighestBidder == userId;
    switch (item.BidValue) {
        case core::BidStatus::Placed:
        case core::BidStatus::OutcomeUnknown:
            break;
        case core::BidStatus::Outbid:
            // A later refresh can only make an outbid bid lead again through the site's own
            // automatic bidding, which then counts as the user leading.
            if (!leading) return;
            break;
        default:
            return;
    }
    item.BidMsg.clear();
    if (leading) {
        item.BidValue = item.Ended ? core::BidStatus::Won : core::BidStatus::Placed;
    } else if (item.CurrentPrice >= item.BidPrice) {
        // Another bidder at or above the amount: the bid was taken and beaten (or, for an
        // unknown outcome, the price moved past it, so it can no longer lead anyway).
        item.BidValue = core::BidStatus::Outbid;
    } else {
        // Someone else leads below the amount, or nobody does: the bid did not take,
        // whatever the final page said. It may fire again while its window lasts.
        item.BidValue = core::BidStatus::Failed;
        item.BidMsg = std::string(core::text(core::TextId::BidNotTaken));
    }
}

}  // namespace sorvikan::site

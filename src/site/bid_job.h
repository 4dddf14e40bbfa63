#pragma once

// The bid job: places one bid on one auction through the site's own two forms, as a browser
// would. A test bid stops at the preview and places nothing. The account must already be
// signed in; the job does not log in.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/site_config.h"
#include "net/http_client.h"
#include "net/worker_job.h"
#include "site/bid_page_reader.h"
#include "site/secret_string.h"

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::site {

class ChainEstimate;

// When a reserved bid's final request is to reach the site. Without a clock it goes out as
// soon as its form is read (an immediate bid, a bid test).
struct BidMoment {
    // The scheduler's clock; must outlive the job.
    core::Clock* clock = nullptr;
    core::Clock::TimePoint due{};
    // The auction's end: the final request never waits past it.
    core::Clock::TimePoint end{};
};

class BidJob final : public net::WorkerJob {
public:
    BidJob(net::ConnectionInfo connection, core::SiteConfig site, std::string auctionId,
           std::string_view password, std::int32_t amount, bool test);

    // Before the start. With a moment, the job runs its chain up to the confirmation form and
    // holds the final request there until it will reach the site at the due moment (a late
    // chain sends at once); a cancel ends the hold and sends nothing.
    void setMoment(BidMoment moment) { m_moment = moment; }
    const BidMoment& moment() const { return m_moment; }
    // Before the start: where the job's times go, and where its send time comes from.
    void setEstimate(std::shared_ptr<ChainEstimate> estimate) { m_estimate = std::move(estimate); }
    // Before the confirmation the final request is held for at most this long before the end.
    static constexpr std::chrono::milliseconds kEndSafety{50};
    // How often a hold looks at the cancel.
    static constexpr std::chrono::milliseconds kHoldStep{10};

    const std::string& auctionId() const { return key(); }
    std::int32_t amount() const { return m_amount; }
    bool isTest() const { return m_test; }
    // Once the thread has ended: the price the final page names when the bid stayed below the
    // reserve price. pageText() holds the last page reached (the preview for a test).
    const std::optional<std::int32_t>& belowReservePrice() const { return m_belowReservePrice; }

    // How the bid ended, once the thread has ended (a cancelled job reads its cancel instead).
    enum class Outcome {
        Failed,          // never reached the site's commitment: the error says why
        SignedOut,       // a page showed the login form: the session is gone, nothing was taken
        OutcomeUnknown,  // the confirmation went out and its answer could not be read
        Accepted,        // the final page says the bid was taken (or says nothing known)
        Refused,         // the final page refuses it; retryable tells whether a retry can help
    };
    Outcome outcome() const { return m_outcome; }
    bool retryable() const { return m_retryable; }
    // The confirmation form was posted: from here on the site may have taken the bid.
    bool confirmationSent() const { return m_confirmationSent; }

protected:
    bool Run() override;

private:
    bool endRefused(const FinalPage& said);
    // The final request's send time this chain's own exchanges suggest, on the connection kept
    // from the form and on a new one.
    struct SendFallback {
        std::chrono::microseconds kept{};
        std::chrono::microseconds opened{};
    };
    // Waits until the final request to the action should leave; false when cancelled meanwhile.
    bool holdUntilMoment(const net::HttpClient& http, std::string_view action,
                         std::string_view origin, const SendFallback& fallback);

    const core::SiteConfig m_site;
    const SecretString m_password;
    const std::int32_t m_amount;
    const bool m_test;
    std::optional<std::int32_t> m_belowReservePrice;
    Outcome m_outcome = Outcome::Failed;
    bool m_retryable = true;
    bool m_confirmationSent = false;
    BidMoment m_moment;
    std::shared_ptr<ChainEstimate> m_estimate;
};

// The bodies of the two forms. The values read from the site's pages go in as read; the
// account's ID and password are form-encoded, so that a character such as "&" in them cannot
// become a field of its own.
void appendBidRequestBody(SecretString& body, const BidForm& form, std::string_view auctionId,
                          std::string_view userId, std::int32_t amount, std::string_view password);
std::string confirmRequestBody(const ConfirmForm& form);

// Owner thread, after the job's thread has ended and unless it was cancelled: the bid status of
// the item. A test bid changes nothing. An accepted bid reads Placed until the refresh that
// follows confirms it (see reviewBidAfterRefresh).
void applyBidResult(core::AucItem& item, const BidJob& job);

// Owner thread, after a successful refresh of the item: a placed bid, or one whose outcome was
// unknown, is decided from the refreshed page. The user leading means taken (won once the
// auction ended); another bidder at or above the amount means outbid; anything else means the
// bid did not take, and it may fire again.
void reviewBidAfterRefresh(core::AucItem& item, std::string_view userId);

}  // namespace sorvikan::site

#include "site/bid_job.h"

#include <utility>

#include "core/auc_item.h"
#include "core/text_table.h"
#include "net/activity_log.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "site/form_target.h"
#include "site/page_text.h"

namespace sorvikan::site {
namespace {

constexpr core::TextId kBadResponse = core::TextId::BadResponse;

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
    net::HttpClient* http = requireClient();
    if (!http) return false;
    auto stopped = [&](std::string& error) {
        return endAfterFetchFailure(trace, std::move(error));
    };
    auto refuse = [&] {
        setError(std::string(core::text(kBadResponse)));
        return false;
    };

    // Always the plain item-page host: the bid form must come from the page the site hands out
    // now, wherever the auction was last seen.
    std::string page, error;
    if (!net::fetchTextByGet(*http, m_site.itemPageHost(), "/jp/auction/" + key(), 80, page, error))
        return stopped(error);
    addPage();
    m_pageText = std::move(page);

    const std::optional<BidForm> form = readBidForm(m_pageText);
    if (!form) return refuse();
    const auto target = siteFormTarget(m_site, form->action);
    if (!target) return refuse();
    {
        SecretString body;
        appendBidRequestBody(body, *form, key(), userKey(), m_amount, m_password.view());
        if (!net::fetchTextByPost(*http, target->host, target->object, target->port, body.view(),
                                  page, error))
            return stopped(error);
    }
    addPage();
    m_pageText = std::move(page);
    if (m_test) {
        trace.setSucceeded();
        return true;
    }

    const std::optional<ConfirmForm> confirm = readConfirmForm(m_pageText);
    if (!confirm) return refuse();
    const auto confirmTarget = siteFormTarget(m_site, confirm->action);
    if (!confirmTarget) return refuse();
    if (!net::fetchTextByPost(*http, confirmTarget->host, confirmTarget->object,
                              confirmTarget->port, confirmRequestBody(*confirm), page, error))
        return stopped(error);
    addPage();
    m_pageText = std::move(page);
    m_belowReservePrice = readBelowReservePrice(m_pageText);
    trace.setSucceeded();
    return true;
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
    item.BidValue = core::BidStatus::Placed;
    item.BidMsg.clear();
    if (job.failed()) {
        item.BidValue = core::BidStatus::Failed;
        item.BidMsg = job.errorMessage();
        return;
    }
    if (job.belowReservePrice()) item.CurrentPrice = *job.belowReservePrice();
}

}  // namespace sorvikan::site

/*
 * Places auction IDs in the site's report form, up to kReportFormSize per browser window. Each
 * pass of runGuidelineReport creates and shows a window, logs in, and calls fillReportForm from
 * the offset of the auctions already placed, then releases the window. The first window that
 * places nothing stops the run with the browser's last error.
 */
#include "tools/guideline_report.h"

#include <algorithm>
#include <cstdio>

#include "core/site_addresses.h"
#include "core/text_table.h"
#include "site/browser_automation.h"

namespace sorvikan::tools {

namespace {

// numbered("aid", 3) gives "aid3". snprintf cuts anything past 31 characters.
std::string numbered(const char* name, std::size_t k) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%zu", name, k);
    return text;
}

// Places up to ten auctions in the report form; how many, or 0 when the form was not there.
std::size_t fillReportForm(site::BrowserAutomation& browser, const core::SiteConfig& site,
                           const std::vector<std::string>& ids, std::size_t first,
                           std::string_view reason) {
    if (!browser.navigate(core::siteCheckUrl(site)) ||
        !browser.waitFor({site::pageCompleteMarker()}))
        return 0;
    // The caller's loop keeps first < ids.size(), so the subtraction cannot wrap. With 23 IDs and
    // first = 20, count is 3.
    const std::size_t count = std::min(kReportFormSize, ids.size() - first);
    site::FormFields fields;
    for (std::size_t k = 1; k <= count; ++k) {
        fields.emplace_back(numbered("aid", k), ids[first + k - 1]);
        fields.emplace_back(numbered("reason", k), std::string(reason));
    }
    // If the fill fails, the result is 0 even though the fields were built.
    return browser.fill("/auccheck", fields) ? count : 0;
}

}  // namespace

GuidelineReportOutcome runGuidelineReport(site::BrowserDriver& driver, core::Clock& clock,
                                          const core::SiteConfig& site, std::string_view userId,
                                          std::string_view password,
                                          const std::vector<std::string>& auctionIds,
                                          std::string_view reason) {
    GuidelineReportOutcome outcome;
    // With an empty list no window opens, and the run does not count as stopped.
    if (auctionIds.empty()) return outcome;
    // Without an account the browser would only show the login form, window after window.
    if (userId.empty() || password.empty()) {
        outcome.stopped = true;
        outcome.error = core::text(core::TextId::NoAccount);
        return outcome;
    }
    site::BrowserAutomation browser(driver, clock);
    // Each pass either adds at least one auction or returns, so the loop ends. 23 auctions give
    // forms of 10, 10 and 3, with forms = 3.
    while (outcome.placed < auctionIds.size()) {
        if (!browser.create()) {
            outcome.stopped = true;
            outcome.error = browser.lastError();
            return outcome;
        }
        browser.show();
        std::size_t placed = 0;
        // If login fails, placed stays 0, and the run stops after this window is released.
        if (browser.login(site, userId, password))
            placed = fillReportForm(browser, site, auctionIds, outcome.placed, reason);
        browser.release();
        if (placed == 0) {
            outcome.stopped = true;
            outcome.error = browser.lastError();
            return outcome;
        }
        outcome.placed += placed;
        ++outcome.forms;
    }
    return outcome;
}

}  // namespace sorvikan::tools

/*
 * Drives the site through a BrowserDriver window. Every step reports failure as false and keeps
 * its text through fail, preferring the driver's own error text when it gives one. Waits poll the
 * driver on the injected clock: one pause, then a look every kWaitStep until the limit. planFill
 * chooses the form by its button. send uses it once to check the form's host before anything is
 * filled, and fill uses it again. login chains sign-out, the sign-in form, the submit and the wait
 * for a signed-in page.
 */
#include "site/browser_automation.h"

#include "core/ascii_text.h"
#include "core/cp932_literal.h"
#include "core/site_addresses.h"
#include "core/text_table.h"
#include "site/sjis_search.h"

namespace sorvikan::site {

using namespace core::literals;

namespace {

// What the login answers with when the browser is not sent on by itself.
constexpr std::string_view kForwardingText = "自動的にページが切り替わらない場合には"_sj;

// False when the address cannot be split. Hosts are compared without regard to case.
bool sameHost(std::string_view address, std::string_view host) {
    auto parts = core::splitAddress(address);
    return parts && core::equalsNoCase(parts->host, host);
}

}  // namespace

std::string_view pageCompleteMarker() {
    return "Yahoo Japan Corporation. All Rights Reserved";
}

FillPlan planFill(const std::vector<PageInput>& inputs, std::string_view actionText,
                  const FormFields& fields) {
    FillPlan plan;
    // Stops at the first matching button; a button outside any form is passed over.
    for (std::size_t i = 0; i < inputs.size() && !plan.button; ++i) {
        const PageInput& input = inputs[i];
        if (input.kind == PageInput::Kind::Button && input.form >= 0 &&
            input.formAction.find(actionText) != std::string::npos)
            plan.button = i;
    }
    if (!plan.button) return plan;
    const int form = inputs[*plan.button].form;
    // Only text inputs of the button's form that come before it are considered. An input whose
    // name has no field is left alone, and the break keeps the first field of a repeated name. For
    // example, inputs [login text, passwd text, submit whose action holds "config/login"], all in
    // form 0, with fields login and passwd give button 2 and values (0,0) and (1,1).
    for (std::size_t i = 0; i < *plan.button; ++i) {
        const PageInput& input = inputs[i];
        if (input.kind != PageInput::Kind::Text || input.form != form) continue;
        for (std::size_t f = 0; f < fields.size(); ++f) {
            if (fields[f].first == input.name) {
                plan.values.emplace_back(i, f);
                break;
            }
        }
    }
    return plan;
}

bool BrowserAutomation::fail(std::string text) {
    m_error = std::move(text);
    return false;
}

// The driver's error text wins; the fallback is used only when the driver gives none.
bool BrowserAutomation::failFromDriver(core::TextId fallbackText) {
    std::string reason = m_driver.errorText();
    return fail(reason.empty() ? std::string(core::text(fallbackText)) : std::move(reason));
}

void BrowserAutomation::pause() {
    m_clock.sleepUntil(m_clock.now() + kWaitStep);
}

bool BrowserAutomation::create() {
    if (!m_driver.create()) return fail(std::string(core::text(core::TextId::BrowserCannotStart)));
    return true;
}

bool BrowserAutomation::navigate(std::string_view url) {
    if (!m_driver.navigate(url))
        return fail(std::string(core::text(core::TextId::BrowserNavigateFailed)));
    return true;
}

bool BrowserAutomation::bodyContains(std::string_view text) {
    std::optional<std::string> body = m_driver.bodyHtml();
    if (!body) return failFromDriver(core::TextId::BrowserNoDocument);
    return FindExact(*body, text, 0) >= 0;
}

bool BrowserAutomation::waitFor(const std::vector<std::string_view>& texts,
                                std::chrono::milliseconds limit) {
    // A limit of zero or below succeeds without looking at the page.
    if (limit.count() <= 0) return true;
    pause();
    // With the defaults, waited runs from 100 to 9900 ms. That gives 99 looks and 100 pauses,
    // about 10 s in all, before NoAnswer.
    for (auto waited = kWaitStep; waited < limit; waited += kWaitStep) {
        if (pageShown()) {
            // Any one of the texts ends the wait. A body that cannot be read records an error but
            // counts as not found, so the wait goes on.
            for (std::string_view text : texts)
                if (bodyContains(text)) return true;
        }
        pause();
    }
    return fail(std::string(core::text(core::TextId::NoAnswer)));
}

std::optional<std::size_t> BrowserAutomation::fill(std::string_view actionText,
                                                   const FormFields& fields) {
    std::optional<std::vector<PageInput>> inputs = m_driver.inputs();
    if (!inputs) {
        failFromDriver(core::TextId::BrowserNoElements);
        return std::nullopt;
    }
    const FillPlan plan = planFill(*inputs, actionText, fields);
    if (!plan.button) {
        fail(std::string(core::text(core::TextId::NoSubmitButton)));
        return std::nullopt;
    }
    // Inputs are set one at a time, so a failure part way leaves the earlier inputs set and
    // submits nothing.
    for (const auto& [input, field] : plan.values) {
        if (!m_driver.setInputValue(input, fields[field].second)) {
            failFromDriver(core::TextId::BrowserNoElements);
            return std::nullopt;
        }
    }
    return plan.button;
}

bool BrowserAutomation::send(std::string_view actionText, const FormFields& fields,
                             std::string_view requiredHost) {
    // The host check plans on its own reading of the inputs, before fill reads them again. A
    // button whose form lies on another host fails the same way as no button at all.
    if (!requiredHost.empty()) {
        std::optional<std::vector<PageInput>> inputs = m_driver.inputs();
        if (!inputs) return failFromDriver(core::TextId::BrowserNoElements);
        const FillPlan plan = planFill(*inputs, actionText, fields);
        if (!plan.button || !sameHost((*inputs)[*plan.button].formAction, requiredHost))
            return fail(std::string(core::text(core::TextId::NoSubmitButton)));
    }
    std::optional<std::size_t> button = fill(actionText, fields);
    if (!button) return false;
    if (!m_driver.submit(*button))
        return fail(std::string(core::text(core::TextId::NoSubmitButton)));
    return true;
}

std::optional<std::string> BrowserAutomation::findLink(std::string_view text) {
    std::optional<std::vector<std::string>> links = m_driver.links();
    if (links) {
        // The first anchor in document order whose address holds the text wins. A failed read of
        // the links and no match end in the same error.
        for (std::string& link : *links)
            if (link.find(text) != std::string::npos) return std::move(link);
    }
    fail(std::string(core::text(core::TextId::NoLinkTag)));
    return std::nullopt;
}

bool BrowserAutomation::login(const core::SiteConfig& site, std::string_view userId,
                              std::string_view password) {
    const std::vector<std::string_view> complete{pageCompleteMarker()};
    // Every navigation waits for the footer marker, a fully laid-out page, before the next step
    // starts.
    if (!navigate(core::logoutUrl(site)) || !waitFor(complete)) return false;
    if (!navigate(core::loginUrl(site)) || !waitFor(complete)) return false;
    // The password is offered only under the name passwd, and only to a form whose action holds
    // "config/login" on the site's login host.
    const FormFields fields{{"login", std::string(userId)}, {"passwd", std::string(password)}};
    if (!send("config/login", fields, site.loginHost)) return false;

    pause();
    // This is the same polling as waitFor, but two results end it: the forwarding page or a page
    // with the footer.
    for (auto waited = kWaitStep; waited < kWaitLimit; waited += kWaitStep) {
        if (pageShown()) {
            // Forwarding is tested first, so a forwarding page is followed to the portal even when
            // it also holds the footer.
            const bool forwarding = bodyContains(kForwardingText);
            if (forwarding || bodyContains(pageCompleteMarker())) {
                if (!forwarding) return true;
                // The page in between links on to the portal, which shows that the sign-in held.
                std::optional<std::string> portal = findLink(site.portalHost);
                // The first link holding the portal host is followed. Without one, login fails
                // with the missing-link error.
                if (!portal || !navigate(*portal)) return false;
                return waitFor(complete);
            }
        }
        pause();
    }
    return fail(std::string(core::text(core::TextId::NoAnswer)));
}

}  // namespace sorvikan::site

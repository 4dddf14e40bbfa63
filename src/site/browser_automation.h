#pragma once

// The steps the program takes in a browser window: wait until a page is shown and holds a
// text, fill the inputs of the form chosen by its action, send it, find a link, and sign in on
// the site. Every failure keeps its text in lastError(); nothing is retried.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/clock.h"
#include "core/site_config.h"
#include "core/text_table.h"
#include "site/browser_driver.h"

namespace sorvikan::site {

// Input names and values (CP932), in order; the first field of a name wins.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Which inputs a fill sets: the form is the one of the first button whose form's action holds
// the action text; the text inputs of that same form before the button take the value of the
// first field of their name. Inputs of other forms are never touched, so a value meant for one
// form (a password) cannot land in another.
struct FillPlan {
    std::optional<std::size_t> button;
    // (input index, field index)
    std::vector<std::pair<std::size_t, std::size_t>> values;
};

FillPlan planFill(const std::vector<PageInput>& inputs, std::string_view actionText,
                  const FormFields& fields);

class BrowserAutomation {
public:
    // How long every wait lasts, and the step between two looks at the page.
    static constexpr std::chrono::milliseconds kWaitLimit{10000};
    static constexpr std::chrono::milliseconds kWaitStep{100};

    // The clock paces the waits; both must outlive this object.
    BrowserAutomation(BrowserDriver& driver, core::Clock& clock)
        : m_driver(driver), m_clock(clock) {}

    bool create();
    void release() { m_driver.release(); }
    void show() { m_driver.show(); }
    bool navigate(std::string_view url);
    bool pageShown() { return m_driver.pageShown(); }
    bool bodyContains(std::string_view text);
    // Until the page is shown and holds one of the texts; a limit of 0 succeeds at once.
    bool waitFor(const std::vector<std::string_view>& texts,
                 std::chrono::milliseconds limit = kWaitLimit);
    // The index of the chosen form's button; nullopt when there is none (no input is set then).
    std::optional<std::size_t> fill(std::string_view actionText, const FormFields& fields);
    // fill, then submit the chosen form. requiredHost: the form's action must lie on that host,
    // or nothing is filled.
    bool send(std::string_view actionText, const FormFields& fields,
              std::string_view requiredHost = {});
    std::optional<std::string> findLink(std::string_view text);

    // Signs out and in again on the site's login form; the password goes into that form only.
    bool login(const core::SiteConfig& site, std::string_view userId, std::string_view password);

    const std::string& lastError() const { return m_error; }

private:
    bool fail(std::string text);
    bool failFromDriver(core::TextId fallbackText);
    void pause();

    BrowserDriver& m_driver;
    core::Clock& m_clock;
    std::string m_error;
};

// The site's footer, shown once a page has been laid out completely.
std::string_view pageCompleteMarker();

}  // namespace sorvikan::site

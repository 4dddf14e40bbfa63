#pragma once

// The browser the program drives for the forms that are sent from a real browser window: a
// visible top-level QWebEngineView, read and filled through scripts in a world of its own, so
// the page's scripts can neither see nor change what the program does.

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWebEngineView>
#include <chrono>
#include <optional>
#include <string>

#include "core/clock.h"
#include "core/text_table.h"
#include "site/browser_driver.h"

namespace sorvikan::ui {

class WebBrowserDriver : public site::BrowserDriver {
public:
    WebBrowserDriver() = default;
    ~WebBrowserDriver() override;

    bool create() override;
    void release() override;
    void show() override;
    bool navigate(std::string_view url) override;
    bool pageShown() override;
    std::optional<std::string> bodyHtml() override;
    std::optional<std::vector<site::PageInput>> inputs() override;
    bool setInputValue(std::size_t inputIndex, std::string_view value) override;
    bool submit(std::size_t inputIndex) override;
    std::optional<std::vector<std::string>> links() override;
    std::string errorText() const override { return m_error; }

    // The window driven now; null before create() and after release().
    QWebEngineView* window() const { return m_view; }

    // How long one script may take to answer before the page counts as not answering.
    static constexpr std::chrono::milliseconds kScriptLimit{5000};

private:
    // Runs a script in the program's own world and waits for its answer.
    std::optional<QVariant> run(const QString& script);
    bool fail(core::TextId textId);

    QPointer<QWebEngineView> m_view;
    // Counts loads, so that a load finishing from before a navigation is not taken as its end.
    int m_loadSerial = 0;
    int m_shownSerial = -1;
    std::string m_error;
};

// A clock for the waits of the browser runs: it keeps the program's events flowing while it
// waits, since the pages load and answer through them.
class EventPumpingClock : public core::Clock {
public:
    TimePoint now() const override { return std::chrono::system_clock::now(); }
    bool sleepUntil(TimePoint deadline) override;
    void interrupt() override { m_interrupted = true; }
    bool setTime(TimePoint, std::string& error) override {
        error = "not available";
        return false;
    }

private:
    bool m_interrupted = false;
};

}  // namespace sorvikan::ui

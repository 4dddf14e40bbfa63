#pragma once

// A browser window without a browser: pages are records of body, inputs and links; loading
// takes a moment on the test's fake clock; every value typed into an input is recorded.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "site/browser_driver.h"

namespace sorvikan::tools::testing {

struct FakePage {
    std::string body;
    std::vector<site::PageInput> inputs;
    std::vector<std::string> links;
    // Where submitting each form (by its index) leads.
    std::map<int, std::string> formTargets;
};

struct TypedValue {
    int window;
    std::string url;  // the page the input was on
    std::string input;
    int form;
    std::string value;
};

class FakeBrowserDriver : public site::BrowserDriver {
public:
    explicit FakeBrowserDriver(core::Clock& clock) : m_clock(clock) {}

    std::map<std::string, FakePage> pages;
    // Set: create() fails. neverShown: no page ever finishes loading.
    bool refuseCreate = false;
    bool neverShown = false;
    std::chrono::milliseconds loadTime{300};

    // What happened, for the checks.
    int windows = 0;
    int released = 0;
    std::vector<std::string> visited;  // "window:url"
    std::vector<TypedValue> typed;
    std::vector<std::pair<int, std::string>> submitted;  // window, url of the submitted page

    bool create() override {
        if (refuseCreate) return false;
        ++windows;
        m_current.reset();
        return true;
    }
    void release() override { ++released; }
    void show() override {}

    bool navigate(std::string_view url) override {
        visited.push_back(std::to_string(windows) + ":" + std::string(url));
        m_current = std::string(url);
        m_shownAt = m_clock.now() + loadTime;
        return true;
    }
    bool pageShown() override { return m_current && !neverShown && m_clock.now() >= m_shownAt; }

    std::optional<std::string> bodyHtml() override {
        if (!m_current) return std::nullopt;
        return page().body;
    }
    std::optional<std::vector<site::PageInput>> inputs() override {
        if (!m_current) return std::nullopt;
        return page().inputs;
    }
    bool setInputValue(std::size_t index, std::string_view value) override {
        const auto& input = page().inputs.at(index);
        typed.push_back({windows, *m_current, input.name, input.form, std::string(value)});
        return true;
    }
    bool submit(std::size_t index) override {
        const int form = page().inputs.at(index).form;
        submitted.emplace_back(windows, *m_current);
        auto target = page().formTargets.find(form);
        return target != page().formTargets.end() && navigate(target->second);
    }
    std::optional<std::vector<std::string>> links() override {
        if (!m_current) return std::nullopt;
        return page().links;
    }
    std::string errorText() const override { return "fake driver"; }

private:
    const FakePage& page() {
        static const FakePage blank;
        auto it = pages.find(*m_current);
        return it == pages.end() ? blank : it->second;
    }

    core::Clock& m_clock;
    std::optional<std::string> m_current;
    core::Clock::TimePoint m_shownAt{};
};

}  // namespace sorvikan::tools::testing

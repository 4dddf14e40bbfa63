#pragma once

// A visible web browser window that the program drives for the site's forms that are sent
// from a real browser (the guideline report): the port the front end implements. The steps
// built on it (waiting for a page, filling a form, signing in) are BrowserAutomation's.
// Synchronous, on the owner thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvikan::site {

// One input element of the shown document, in document order.
struct PageInput {
    enum class Kind {
        Text,    // a text, password or hidden input
        Button,  // a submit or other button-type input
        Other,
    };
    Kind kind = Kind::Other;
    std::string name;  // CP932
    // The form it belongs to: the form's index in the document, -1 for none, and the form's
    // action as the document resolves it.
    int form = -1;
    std::string formAction;
};

class BrowserDriver {
public:
    virtual ~BrowserDriver() = default;

    // Opens a new window and drives it from now on; false with errorText().
    virtual bool create() = 0;
    // Stops driving the window, which stays open for the user.
    virtual void release() = 0;
    // Visible, on top, the foreground window.
    virtual void show() = 0;

    // Starts loading the address; until the new page has been shown, pageShown() is false.
    virtual bool navigate(std::string_view url) = 0;
    virtual bool pageShown() = 0;

    // The current document's body markup (CP932); nullopt with errorText().
    virtual std::optional<std::string> bodyHtml() = 0;
    virtual std::optional<std::vector<PageInput>> inputs() = 0;
    virtual bool setInputValue(std::size_t inputIndex, std::string_view value) = 0;
    // Submits the form of the input at the index; pageShown() turns false as for navigate.
    virtual bool submit(std::size_t inputIndex) = 0;
    // The addresses of the document's anchors, in document order.
    virtual std::optional<std::vector<std::string>> links() = 0;

    // Why the last operation failed (CP932).
    virtual std::string errorText() const = 0;
};

}  // namespace sorvikan::site

#pragma once

// Reading the site's login pages: the challenge form, and the answer to it.

#include <string>
#include <string_view>

namespace sorvikan::site {

struct LoginForm {
    std::string action;
    std::string formId;  // ".u"
    std::string challenge;

    bool complete() const { return !action.empty() && !formId.empty() && !challenge.empty(); }
};

// Exact searches from the start of the page; a missing value stays empty.
LoginForm readLoginForm(std::string_view page);

enum class LoginAnswer {
    SignedIn,
    ImageCodeRequired,  // the site wants the code of a picture as well
    WrongPassword,
    Unrecognised,
};

// The image-code request wins over everything, so a busy page that also links to the user's
// status page is no success.
LoginAnswer readLoginAnswer(std::string_view page);

}  // namespace sorvikan::site

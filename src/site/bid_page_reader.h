#pragma once

// Reading the site's two bid forms (the item page's bid form and the preview's confirmation
// form) and the final page's reserve-price notice.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvikan::site {

struct BidForm {
    std::string action;
    std::string challenge;
    std::string bidType;
};

// The form inside the item page's bidder box; nullopt when a value is missing or empty.
std::optional<BidForm> readBidForm(std::string_view itemPage);

struct ConfirmForm {
    static constexpr std::array<std::string_view, 10> kFieldNames = {
        "Partial", "itemStyles", "ItemID", "login", "cc", "Quantity", "Bid", "bidType", "a", "u"};

    std::string action;
    std::array<std::string, 10> values;  // in the order of kFieldNames
};

// The preview page's confirmation form; nullopt when a field is missing, or one of ItemID,
// login, Quantity, Bid and a is empty, or the action is empty.
std::optional<ConfirmForm> readConfirmForm(std::string_view previewPage);

// The amount the final page names as needed to lead when it says the bid stayed below the
// reserve price; nullopt when it says nothing of the kind.
std::optional<std::int32_t> readBelowReservePrice(std::string_view finalPage);

// The site's login form, or its request to sign in, where another page was expected: the
// session has run out or was dropped by the site.
bool isSignInPage(std::string_view page);

// What the page after the confirmation says became of the bid.
struct FinalPage {
    enum class Kind {
        Accepted,      // taken: leading, outbid by an automatic bid, below the reserve price
        Refused,       // the site's refusal; reason holds its text
        SignIn,        // the login form: the bid was not taken
        Unrecognised,  // none of the known wordings; the refresh that follows decides
    };
    Kind kind = Kind::Unrecognised;
    std::string reason;
    // A refusal a later try with the same amount can mend (a stale form, a busy moment); the
    // auction having ended or the amount being too low are not.
    bool retryable = true;
};
FinalPage readFinalPage(std::string_view finalPage);

}  // namespace sorvikan::site

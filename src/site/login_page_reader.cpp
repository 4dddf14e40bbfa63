/*
 * Reads the site's login pages by fixed byte searches. readLoginForm takes the form's action
 * address and the hidden ".u" and ".challenge" values from the challenge page, searching exactly
 * from the page start and decoding entities in each value. readLoginAnswer sorts the page that
 * answers the form into four outcomes by marker text, tested in a fixed order so that a page
 * holding several markers takes the first one.
 */
#include "site/login_page_reader.h"

#include "core/cp932_literal.h"
#include "core/html_entities.h"
#include "site/sjis_search.h"

namespace sorvikan::site {
namespace {

using namespace sorvikan::core::literals;

// The markers are written with the _sj literal so their bytes are in the page's own code page and
// can be searched for directly.
constexpr std::string_view kImageCodeMarker = "下の画像に表示されている数字"_sj;
constexpr std::string_view kWrongPasswordMarker = "パスワードが正しくありません"_sj;
constexpr std::string_view kSignedInMarker = "マイ・オークション"_sj;

bool contains(std::string_view page, std::string_view marker) {
    // FindExact gives -1 for a missing marker, so any index from 0 upwards is a hit.
    return FindExact(page, marker, 0) >= 0;
}

// The value of the first `value="` after the field's name, up to a double quote, space or line
// feed; empty when either is missing.
std::string fieldValue(std::string_view page, std::string_view nameMarker) {
    std::ptrdiff_t at = FindExact(page, nameMarker, 0);
    if (at < 0) return {};
    constexpr std::string_view kValue = "value=\"";
    // The search for value=" starts after the name, so an earlier field's value is never taken; if
    // the named tag has no value, the next value=" further down the page is taken instead.
    at = FindExact(page, kValue, at + static_cast<std::ptrdiff_t>(nameMarker.size()));
    if (at < 0) return {};
    const std::ptrdiff_t start = at + static_cast<std::ptrdiff_t>(kValue.size());
    // Example: for name=".u" value="abc" the start is just after the opening quote and the end is
    // the closing quote, giving "abc"; a value containing a space is cut at that space.
    const std::ptrdiff_t end = FindAnyOf(page, "\" \n", start);
    if (end < 0) return {};
    return core::decodeEntities(
        page.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

}  // namespace

LoginForm readLoginForm(std::string_view page) {
    LoginForm form;
    constexpr std::string_view kAction = "action=\"";
    // Only the first action=" on the page is read; without a closing quote the action stays empty
    // and complete() is false.
    if (std::ptrdiff_t at = FindExact(page, kAction, 0); at >= 0) {
        const std::ptrdiff_t start = at + static_cast<std::ptrdiff_t>(kAction.size());
        if (std::ptrdiff_t end = FindChar(page, '"', start); end >= 0)
            form.action = core::decodeEntities(page.substr(static_cast<std::size_t>(start),
                                                           static_cast<std::size_t>(end - start)));
    }
    form.formId = fieldValue(page, "name=\".u\"");
    form.challenge = fieldValue(page, "name=\".challenge\"");
    return form;
}

LoginAnswer readLoginAnswer(std::string_view page) {
    // The image-code check comes first because such a page can also carry the signed-in marker.
    if (contains(page, kImageCodeMarker)) return LoginAnswer::ImageCodeRequired;
    if (contains(page, kWrongPasswordMarker)) return LoginAnswer::WrongPassword;
    if (contains(page, kSignedInMarker)) return LoginAnswer::SignedIn;
    return LoginAnswer::Unrecognised;
}

}  // namespace sorvikan::site

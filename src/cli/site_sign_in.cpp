/*
 * Signs an account in by fetching the login page, taking the form's action and its hidden .u and
 * .challenge values by plain text search, and posting them back. The password is sent as
 * md5Hex(md5Hex(password) + challenge). Success or failure is read from phrases on the answer
 * page. Each failure ends the command through failWithText.
 */
#include "cli/site_sign_in.h"

#include "core/cp932_literal.h"
#include "core/md5.h"
#include "core/site_addresses.h"
#include "core/text_table.h"
#include "net/http_client.h"
#include "net/page_fetch.h"
#include "site/marked_link.h"
#include "site/page_text.h"

namespace sorvikan::cli {

using namespace core::literals;

namespace {

// The text from just after the first `open` up to the next character found in `closers`; empty
// when either is missing. For example, `action="/login"` with open `action="` and closers `"`
// gives "/login".
std::string textAfter(const std::string& page, std::string_view open, std::string_view closers) {
    auto start = page.find(open);
    if (start == std::string::npos) return {};
    start += open.size();
    auto end = page.find_first_of(closers, start);
    return end == std::string::npos ? std::string() : page.substr(start, end - start);
}

std::string fieldValue(const std::string& page, std::string_view name) {
    auto at = page.find(name);
    if (at == std::string::npos) return {};
    // The search starts at the field's name so that the value found belongs to that input; a
    // quote, space or line feed ends the value.
    return textAfter(page.substr(at), "value=\"", "\" \n");
}

}  // namespace

void signInToSite(CliSession& session, const std::string& userId, const std::string& password) {
    // Both are required before any request is made.
    if (userId.empty() || password.empty()) failWithText(core::text(20035));
    const core::SiteConfig& site = session.site();
    net::HttpClient client(session.session(), userId);
    std::string form, error;
    if (!net::fetchTextByAddress(client, core::loginUrl(site), form, error)) failWithText(error);
    const std::string action = textAfter(form, "action=\"", "\"");
    const std::string u = fieldValue(form, "name=\".u\"");
    const std::string challenge = fieldValue(form, "name=\".challenge\"");
    const auto target = core::splitAddress(action);
    // The post needs all three pieces; a page without them is refused with text 20031.
    if (u.empty() || challenge.empty() || !target) failWithText(core::text(20031));

    // The challenge comes from this form, so the hash matches only this login attempt.
    const std::string body =
        "login=" + site::UrlEncode(userId) + "&passwd=" + core::md5Hex(core::md5Hex(password) + challenge) +
        "&.u=" + u + "&.challenge=" + challenge + "&.done=" + site::UrlEncode(core::myStatusUrl(site)) +
        "&.tries=1&.src=&.md5=1&.hash=1&.js=1&.last=&promo=&.intl=jp&.bypass=&.partner=&.persistent=&.save=1"
        "&.v=0&.yplus=&.emailCode=&pkg=&stepid=&.ev=&hasMsgr=0&.chkP=Y&.pd=&.protoctl=";
    std::string answer;
    if (!net::fetchTextByPost(client, target->host, target->object, target->port, body, answer, error))
        failWithText(error);
    // The answer is checked in order: a page asking for the numbers in an image gives text 20017,
    // a wrong-password page gives 20018, and a page without the My Auction phrase also gives
    // 20017.
    if (site::pageContains(answer, "下の画像に表示されている数字"_sj)) failWithText(core::text(20017));
    if (site::pageContains(answer, "パスワードが正しくありません"_sj)) failWithText(core::text(20018));
    if (!site::pageContains(answer, "マイ・オークション"_sj)) failWithText(core::text(20017));
}

}  // namespace sorvikan::cli

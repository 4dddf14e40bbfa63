/*
 * Checks the login steps: reading the action and hidden fields from the login form, recognising
 * the answer page, stripping markup from the password before the double MD5 hash, and building the
 * request body. Page texts are given in code page 932 through the _sj literal.
 */
#include "site/login_page_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "core/cp932_literal.h"
#include "core/md5.h"
#include "core/site_config.h"
#include "site/login_hash.h"
#include "site/login_job.h"

namespace sorvikan::site {
namespace {

using namespace core::literals;

// The challenge value holds a space, and the expected reading stops there. Values end at a space
// or a line feed, and a value with no closing quote is not read at all.
const std::string kForm =
    "<form method=\"post\" action=\"http://login.example.test/config/login?\" "
    "name=\"login_form\">\n"
    "<input type=\"hidden\" name=\".u\" value=\"3g7c01p5tq7f1\">\n"
    "<input type=\"hidden\" name=\".challenge\" value=\"Zx9_Ab.c d\">\n";

TEST(LoginPageReader, ChallengeForm) {
    struct Case {
        const char* what;
        std::string page;
        LoginForm expected;
    } cases[] = {
        {"whole form",
         kForm,
         {"http://login.example.test/config/login?", "3g7c01p5tq7f1", "Zx9_Ab.c"}},
        {"value ends at a line feed",
         "action=\"/x\" name=\".u\" value=\"u1\nrest\" name=\".challenge\" value=\"c1\"",
         {"/x", "u1", "c1"}},
        {"names are exact",
         "action=\"/x\" NAME=\".u\" value=\"u1\" name=\".challenge\" value=\"c1\"",
         {"/x", "", "c1"}},
        {"no action",
         "name=\".u\" value=\"u1\" name=\".challenge\" value=\"c1\"",
         {"", "u1", "c1"}},
        {"value never closed", "action=\"/x\" name=\".u\" value=\"u1", {"/x", "", ""}},
    };
    for (const Case& c : cases) {
        const LoginForm form = readLoginForm(c.page);
        EXPECT_EQ(form.action, c.expected.action) << c.what;
        EXPECT_EQ(form.formId, c.expected.formId) << c.what;
        EXPECT_EQ(form.challenge, c.expected.challenge) << c.what;
        EXPECT_EQ(form.complete(), c.expected.complete()) << c.what;
    }
}

// A wrong-password or image-code message outranks the status-page marker, which otherwise means
// signed in.
TEST(LoginPageReader, Answer) {
    const std::string imageCode(
        ">ログインの確認のため、下の画像に表示されている数字を入力してください。<"_sj);
    const std::string wrong(">IDまたはパスワードが正しくありません。<"_sj);
    const std::string status(">マイ・オークション<"_sj);
    struct Case {
        std::string page;
        LoginAnswer answer;
    } cases[] = {
        {status, LoginAnswer::SignedIn},
        {wrong + status, LoginAnswer::WrongPassword},
        {imageCode + status, LoginAnswer::ImageCodeRequired},
        {"<html>busy</html>", LoginAnswer::Unrecognised},
        // The page arrives as code page 932; the same words in UTF-8 are no match.
        {"マイ・オークション", LoginAnswer::Unrecognised},
    };
    for (const Case& c : cases) EXPECT_EQ(readLoginAnswer(c.page), c.answer) << c.page;
}

// Spans from "<" to ">" and from "&{" to "}" are dropped; an unclosed span, or "&" without "{",
// stays. The hash is the MD5 hex of the stripped password's MD5 hex followed by the challenge. An
// empty remainder gives an empty digest and an empty hash.
TEST(LoginHash, MarkupIsDroppedBeforeHashing) {
    struct Case {
        std::string password;
        std::string remainder;
    } cases[] = {
        {"pass", "pass"},
        {"<b>pa</b>ss", "pass"},
        {"p&{x}ass", "pass"},
        {"<b></b>", ""},
        {"a<b", "a<b"},        // no closing character: kept
        {"a&b{c}", "a&b{c}"},  // "&" not followed by "{"
        // "マ" ends in the byte of "}", which must not close the span.
        {"&{" + std::string("マ"_sj) + "}x", "x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passwordWithoutMarkup(c.password), c.remainder) << c.password;

    EXPECT_EQ(loginHash(loginPasswordDigest("<b>pa</b>ss"), "CH"),
              core::md5Hex(core::md5Hex("pass") + "CH"));
    EXPECT_EQ(loginPasswordDigest("<i></i>"), "");
    EXPECT_EQ(loginHash(loginPasswordDigest("<i></i>"), "CH"), "");
}

TEST(LoginJob, RequestBodyInTheScriptsOrder) {
    core::SiteConfig site;
    site.myStatusHost = "my.example.test";
    // A space is encoded as "+" and "&" as "%26", while in the .done address only the colon is
    // escaped. The fields follow a fixed order.
    EXPECT_EQ(loginRequestBody(site, "ta ro&1", "HASH", "U", "C"),
              "login=ta+ro%261&passwd=HASH&.u=U&.challenge=C&.done=http%3A//my.example.test/jp/"
              "show/mystatus"
              "&.tries=1&.src=&.md5=1&.hash=1&.js=1&.last=&promo=&.intl=jp&.bypass=&.partner=&."
              "persistent=&.save=1"
              "&.v=0&.yplus=&.emailCode=&pkg=&stepid=&.ev=&hasMsgr=0&.chkP=Y&.pd=&.protoctl=");
}

}  // namespace
}  // namespace sorvikan::site

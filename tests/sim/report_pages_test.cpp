#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "list_test_support.h"
#include "sim/page_parts.h"
#include "sim/site_page.h"

namespace sorvikan::sim::testing::lists {
namespace {

class ReportPagesTest : public ListSiteTest {
protected:
    // A failed login yields an empty page, so the check fails instead of dereferencing nothing.
    void signIn() {
        ASSERT_TRUE(
            contains(program.login("taro", "tar0-pass").value_or(""), "マイ・オークション"_sj));
    }
    // Copies the report list out of the site's data for inspection after the call.
    std::vector<ViolationReport> reports() {
        return withData([](const SiteData& data) { return data.reports; });
    }
    // The report job's reading of the review page: the form after the report heading.
    std::optional<std::string> reportAction(const std::string& auctionId) {
        // No page, as for an unknown or deleted auction, means no action.
        auto page = program.get(core::itemReviewsUrl(config(), auctionId));
        if (!page) return std::nullopt;
        site::PageCursor cursor(*page, true);
        std::string action;
        // Takes the action of the first form after the report heading; an action that is not a
        // full address counts as none.
        if (!cursor.Find(">違反商品として申告する<"_sj, true) ||
            !cursor.Between("<form method=post action=\"", "\"", action) ||
            !core::splitAddress(action))
            return std::nullopt;
        return action;
    }
};

TEST_F(ReportPagesTest, TheReviewFormTakesOneReportPerUserAndAuction) {
    const auto action = reportAction("s001");
    ASSERT_TRUE(action);
    EXPECT_FALSE(reportAction("nosuch"));
    EXPECT_FALSE(reportAction("a3"));  // deleted

    // Anonymous post: a login prompt comes back and nothing is stored.
    auto anonymous = program.post(*action, core::violationReportBody("s001"));
    ASSERT_TRUE(anonymous);
    EXPECT_TRUE(contains(*anonymous, "ログインしてください"_sj));
    EXPECT_TRUE(reports().empty());

    signIn();
    struct Step {
        std::string body;
        const char* answer;  // nullptr: the request fails
        std::size_t reports;
    };
    // Trace: the first report stores 1; the same auction again is answered as already reported and
    // stays 1; a second auction makes 2; malformed bodies and an unknown auction make the request
    // fail, leaving 2.
    const Step steps[] = {
        {core::violationReportBody("s001"), "違反商品の申告を受け付けました", 1},
        {core::violationReportBody("s001"), "既に申告済み", 1},
        {core::violationReportBody("s002"), "違反商品の申告を受け付けました", 2},
        {"aID=s001&rating=9999", nullptr, 2},
        {"aID=s001", nullptr, 2},
        {core::violationReportBody("nosuch"), nullptr, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.body);
        auto answer = program.post(*action, step.body);
        if (step.answer) {
            ASSERT_TRUE(answer);
            // The answer is code page 932 and the expectation UTF-8, hence the conversion.
            EXPECT_TRUE(contains(core::cp932::toUtf8(*answer), step.answer));
        } else {
            EXPECT_FALSE(answer);
        }
        EXPECT_EQ(reports().size(), step.reports);
    }
    const ViolationReport first = reports().front();
    EXPECT_EQ(first.auctionId, "s001");
    EXPECT_EQ(first.userId, "taro");
    // The review form's report has category 1005; the guideline form's reports have 0.
    EXPECT_EQ(first.category, 1005);
}

// One input or form tag of a page, with the attributes a form filler looks at.
struct Tag {
    std::string name, type, inputName, action;
};

// Finds " name=" in the tag; a quoted value runs to the next quote, an unquoted one to a space or
// '>'. Absent gives "". Example: in `<input type=text name="aid1">`, "type" gives text and "name"
// gives aid1.
std::string attribute(std::string_view tag, std::string_view name) {
    const std::string key = " " + std::string(name) + "=";
    auto at = tag.find(key);
    if (at == std::string_view::npos) return {};
    at += key.size();
    if (at < tag.size() && tag[at] == '"') {
        const auto end = tag.find('"', at + 1);
        return std::string(tag.substr(at + 1, end - at - 1));
    }
    const auto end = tag.find_first_of(" >", at);
    return std::string(tag.substr(at, end - at));
}

// Walks each "<...>" span in order and keeps form openings, form closings and inputs, storing the
// matched prefix as the name; stops at a '<' with no later '>'.
std::vector<Tag> formTags(std::string_view page) {
    std::vector<Tag> tags;
    for (auto at = page.find('<'); at != std::string_view::npos; at = page.find('<', at + 1)) {
        const auto end = page.find('>', at);
        if (end == std::string_view::npos) break;
        const std::string_view text = page.substr(at, end - at + 1);
        for (const char* name : {"<form", "</form", "<input"}) {
            if (text.starts_with(name)) {
                tags.push_back({name, attribute(text, "type"), attribute(text, "name"),
                                attribute(text, "action")});
            }
        }
    }
    return tags;
}

TEST_F(ReportPagesTest, CheckPageHoldsTheGuidelineFormForTheBrowserToFill) {
    auto page = program.get(core::siteCheckUrl(config()));
    ASSERT_TRUE(page);
    EXPECT_TRUE(contains(*page, "Yahoo Japan Corporation. All Rights Reserved"));

    // The browser driver's fill: text inputs in document order until a button whose form's
    // action holds "/auccheck"; buttons of other forms are passed by.
    std::vector<std::string> filled;
    std::string formAction;
    int otherButtons = 0;
    bool found = false;
    for (const Tag& tag : formTags(*page)) {
        // The current form's action decides whether a button is the target.
        if (tag.name == "<form") formAction = tag.action;
        if (tag.name == "</form") formAction.clear();
        if (tag.name != "<input") continue;
        // An input with no type is a text input.
        if (tag.type.empty() || tag.type == "text" || tag.type == "hidden" ||
            tag.type == "password") {
            if (tag.inputName.starts_with("aid") || tag.inputName.starts_with("reason"))
                filled.push_back(tag.inputName);
        } else if (contains(formAction, "/auccheck")) {
            found = true;
            break;
        } else {
            // Buttons of other forms met before the target; exactly one is expected.
            ++otherButtons;
        }
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(otherButtons, 1);
    std::vector<std::string> expected;
    // Expected order: aid1, reason1, ... aid10, reason10.
    for (int k = 1; k <= 10; ++k) {
        expected.push_back("aid" + std::to_string(k));
        expected.push_back("reason" + std::to_string(k));
    }
    EXPECT_EQ(filled, expected);
}

TEST_F(ReportPagesTest, TheGuidelineFormRecordsEachKnownAuction) {
    const std::string action = "http://" + config().siteTopHost + "/jp/auccheck";
    // A browser sends the form in the page's code, EUC-JP.
    const std::string body = "aid1=s001&reason1=" + percentEncode(toEucJp("偽物です")) +
                             "&aid2=nosuch&reason2=x&aid3=&reason3=&aid4=s002&reason4=" +
                             percentEncode(toEucJp("説明と違う"));

    auto anonymous = program.post(action, body);
    ASSERT_TRUE(anonymous);
    EXPECT_TRUE(contains(*anonymous, "ログインしてください"_sj));
    EXPECT_TRUE(reports().empty());

    signIn();
    // A form whose only row is empty is answered with the missing-id message.
    auto empty = program.post(action, "aid1=&reason1=");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(contains(*empty, "オークションIDが入力されていません"_sj));

    auto answer = program.post(action, body);
    ASSERT_TRUE(answer);
    const std::string text = core::cp932::toUtf8(*answer);
    EXPECT_TRUE(contains(text, "s001：受け付けました"));
    EXPECT_TRUE(contains(text, "nosuch：該当するオークションがありません"));
    EXPECT_TRUE(contains(text, "s002：受け付けました"));

    // Only the two known auctions are stored, in row order, with reasons decoded from EUC-JP.
    const auto taken = reports();
    ASSERT_EQ(taken.size(), 2u);
    EXPECT_EQ(taken[0].auctionId, "s001");
    EXPECT_EQ(taken[0].reason, "偽物です");
    EXPECT_EQ(taken[0].category, 0);
    EXPECT_EQ(taken[1].auctionId, "s002");
    EXPECT_EQ(taken[1].reason, "説明と違う");
    EXPECT_EQ(taken[1].userId, "taro");

    // The control listing returns the same reports as JSON in the same order.
    auto listed = site.get(config().siteTopHost, "/_control/reports");
    ASSERT_TRUE(listed);
    const auto json = nlohmann::json::parse(listed->body, nullptr, false);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["reports"].size(), 2u);
    EXPECT_EQ(json["reports"][0]["reason"], "偽物です");
}

}  // namespace
}  // namespace sorvikan::sim::testing::lists

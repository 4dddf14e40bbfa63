/*
 * Tests the HTML batch report and the bid-test run that fills it: the exact layout of processed
 * and interrupted rows, how the answer is cut out of a page, the escaping of error text, and the
 * scheduler's BidTest cancelled partway through. A fake progress records each position it is given
 * and reports cancellation once a chosen position has been seen. The last test checks that a
 * written result page sits in a folder of its own, which goes when the page object does.
 */
#include "bidding/batch_report.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bidding/result_page.h"
#include "bidding_test_support.h"
#include "core/atomic_file.h"
#include "core/cp932.h"
#include "core/cp932_literal.h"
#include "core/text_table.h"
#include "net/job_runner.h"

namespace sorvikan::bidding {
namespace {

using namespace sorvikan::core::literals;

// Counts matches that do not overlap: the search resumes after the end of each match, so "aa" in
// "aaa" counts once.
std::size_t occurrences(std::string_view text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string_view::npos;
         at = text.find(part, at + part.size()))
        ++n;
    return n;
}

TEST(BatchReport, Layout) {
    BatchReport report;
    report.addProcessed("a1", "T1", "<html><Body class=\"x\">answer</BODY></html>");
    report.addInterrupted("a2", "T2");
    report.close();
    // The answer is taken from the body whatever the case of the tags and the attributes; each
    // item gets a coloured heading row "id - title" and a content row ending in two line breaks,
    // and an interrupted item shows the interrupted text in place of an answer.
    EXPECT_EQ(
        report.text(),
        "<HTML><HEAD>\n<META http-equiv=\"Content-Type\" "
        "content=\"charset=Shift_JIS\"/>\n</HEAD><BODY>\n"
        "<TABLE BORDER>\n"
        "<TR BGCOLOR=\"#87CEFA\"><TD>\n<FONT SIZE=\"+1\"><B>\na1 - T1</B></FONT>\n</TD></TR>\n"
        "<TR><TD>\nanswer<BR><BR></TD></TR>\n"
        "<TR BGCOLOR=\"#87CEFA\"><TD>\n<FONT SIZE=\"+1\"><B>\na2 - T2</B></FONT>\n</TD></TR>\n"
        "<TR><TD>\n" +
            std::string(core::text(core::TextId::Interrupted)) +
            "<BR><BR></TD></TR>\n"
            "</TABLE></BODY></HTML>");
}

TEST(BatchReport, AnswerBody) {
    struct Case {
        const char* page;
        const char* body;
    } cases[] = {
        {"<BODY BGCOLOR=\"#fff\">text</body>", "text"},
        {"no body at all", ""},
        {"<body>never closed", "????????"},
        {"<body never closed", "????????"},
    };
    // A page without a body gives an empty answer; a body opened but never closed, or with its tag
    // cut off, gives the fixed text shown rather than the rest of the page.
    for (const Case& c : cases) EXPECT_EQ(answerBody(c.page), c.body) << c.page;
}

TEST(BatchReport, AFailedJobNamesItsErrorSafely) {
    BatchReport report;
    // The fourth argument is an error text: its markup characters are escaped and its newline
    // becomes a line break in the row.
    report.addProcessed("a1", "T", "", "<bad> & \"worse\"\nline");
    EXPECT_NE(report.text().find("&lt;bad&gt; &amp; &quot;worse&quot;<BR>line"), std::string::npos);
    // The multibyte character passes through unchanged while the angle bracket after it is
    // escaped.
    EXPECT_EQ(htmlText("ソ<"_sj), std::string("ソ"_sj) + "&lt;");
}

class FakeProgress : public net::JobProgress {
public:
    void setText(std::string) override {}
    void setRange(int) override {}
    void setPosition(int position) override { positions.push_back(position); }
    bool isCancelRequested() override {
        // Reports cancellation from the moment the position cancelAfter has been set at least
        // once; the default of -1 never cancels.
        return cancelAfter >= 0 && std::count(positions.begin(), positions.end(), cancelAfter) > 0;
    }

    int cancelAfter = -1;
    std::vector<int> positions;
};

class BidTestRunTest : public testing::SchedulerFixture {
protected:
    std::vector<core::AucItem*> fiveItems() {
        std::vector<core::AucItem*> items;
        for (int i = 1; i <= 5; ++i) {
            core::AucItem& item = addItem("a" + std::to_string(i), today(12, 0, 0), 30, 5000);
            item.Title = "T" + std::to_string(i);
            item.BidValue = core::BidStatus::Placed;
            items.push_back(&item);
        }
        return items;
    }
};

TEST_F(BidTestRunTest, CancelDuringTheSecondShowsTheFirstAndInterruptsTheRest) {
    signIn();
    std::vector<core::AucItem*> items = fiveItems();
    FakeProgress progress;
    progress.cancelAfter = 0;  // once the first item is handled
    const std::string report = scheduler.BidTest(items, progress);
    // Five heading rows: the answer row of the first item and one interrupted row for each of the
    // four items not reached.
    EXPECT_EQ(occurrences(report, "<TR BGCOLOR"), 5u);
    EXPECT_EQ(occurrences(report, core::text(core::TextId::Interrupted)), 4u);
    // Without a connection the job fails; its row says why instead of staying empty.
    EXPECT_EQ(occurrences(report, core::text(core::TextId::NoInternet)), 1u);
    EXPECT_TRUE(report.ends_with("</TABLE></BODY></HTML>"));
    // A test bid leaves every item's status as it was, and nothing goes through the fixture's job
    // queue.
    for (core::AucItem* item : items) EXPECT_EQ(item->BidValue, core::BidStatus::Placed);
    EXPECT_TRUE(jobs.submitted.empty());
}

TEST_F(BidTestRunTest, ResultPageFileGoesWithItsFolder) {
    std::string error;
    auto page = ResultPage::write("<HTML></HTML>", error);
    ASSERT_TRUE(page) << error;
    EXPECT_EQ(page->file().filename(), "result.html");
    std::string read;
    ASSERT_TRUE(core::readWholeFile(page->file(), read, error));
    EXPECT_EQ(read, "<HTML></HTML>");
    const auto folder = page->file().parent_path();
    // Dropping the page removes its folder along with the file.
    page.reset();
    EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace sorvikan::bidding

/*
 * Tests AuctionBatch, which makes a worker job for each subject through a factory, runs the jobs
 * through net::RunList and reports each subject to a BatchResults sink. AnswerJob stands in for a
 * network job that answers or fails at once. Rows flattens each report into one string. Progress
 * asks for a cancel once the factory has been called for a chosen subject. The tests check four
 * things: every subject gets exactly one row, whether processed, failed or interrupted; the sink
 * is closed once; outcomes() holds an entry only for subjects reached before the cancel; and a
 * null job counts as a failure.
 */
#include "tools/auction_batch.h"

#include <gtest/gtest.h>

#include "core/text_table.h"

namespace sorvikan::tools {
namespace {

// A job that answers at once with a page, or fails with a text.
class AnswerJob : public net::WorkerJob {
public:
    // The id becomes the job's key, which Run reads back through key() to build both its page text
    // and its error text.
    AnswerJob(std::string id, bool fails)
        : WorkerJob(net::JobKind::WatchListAdd, {}, std::move(id)), m_fails(fails) {}

protected:
    // The page text is set before the failure is decided, so a failed job still carries its
    // answer; this is why row a2 shows both the page and "refused a2".
    bool Run() override {
        m_pageText = "<BODY>answer " + key() + "</BODY>";
        if (m_fails) setError("refused " + key());
        return !m_fails;
    }

private:
    bool m_fails;
};

// Each report becomes id|title|page|error, so a whole run can be compared as a single vector.
// Interrupted rows end with the Interrupted text instead of a page and an error.
struct Rows : BatchResults {
    void addProcessed(std::string_view id, std::string_view title, std::string_view page,
                      std::string_view error) override {
        rows.push_back(std::string(id) + "|" + std::string(title) + "|" + std::string(page) + "|" +
                       std::string(error));
    }
    void addInterrupted(std::string_view id, std::string_view title) override {
        rows.push_back(std::string(id) + "|" + std::string(title) + "|" +
                       std::string(core::text(core::TextId::Interrupted)));
    }
    // Counted so the test can check that the sink is closed exactly once, whether the run finishes
    // or stops.
    void close() override { ++closes; }

    std::vector<std::string> rows;
    int closes = 0;
};

struct Progress : net::JobProgress {
    void setText(std::string) override {}
    void setRange(int) override {}
    void setPosition(int p) override { position = p; }
    // Asked while the job of the subject cancelAt runs.
    bool isCancelRequested() override { return cancelAt >= 0 && created > cancelAt; }

    // Compared with the number of factory calls, counted from 0. With cancelAt 3, created becomes
    // 4 when a4's job is made, so the cancel is seen while a4 runs. With 0, it is seen during a1.
    int cancelAt = -1;
    int created = 0;
    int position = -1;
};

TEST(AuctionBatch, EveryAuctionGetsARowWhateverHappens) {
    const std::vector<BatchSubject> subjects = {
        {"a1", "A"}, {"a2", "B"}, {"a3", "C"}, {"a4", "D"}, {"a5", "E"}};
    const std::string stop = std::string(core::text(core::TextId::Interrupted));
    struct Case {
        const char* name;
        int cancelAt;  // the subject whose job the user cancels, -1 for none
        std::vector<std::string> rows;
        net::RunOutcome outcome;
        std::vector<int> outcomes;
    };
    // In the second case, a1 to a3 finish with outcomes {0, 1, 1}: a1 succeeded, a2 was refused,
    // and a3 had no job. The cancel is then seen during a4, so a4 and a5 get interrupted rows and
    // no outcome entries.
    const std::vector<Case> cases = {
        {"all run; a failure does not stop the batch, a job that cannot be made still has its row",
         -1,
         {"a1|A|<BODY>answer a1</BODY>|", "a2|B|<BODY>answer a2</BODY>|refused a2",
          "a3|C||" + std::string(core::text(core::TextId::CannotStartJob)),
          "a4|D|<BODY>answer a4</BODY>|", "a5|E|<BODY>answer a5</BODY>|"},
         net::RunOutcome::Finished,
         {0, 1, 1, 0, 0}},
        {"cancelled during the fourth of five",
         3,
         {"a1|A|<BODY>answer a1</BODY>|", "a2|B|<BODY>answer a2</BODY>|refused a2",
          "a3|C||" + std::string(core::text(core::TextId::CannotStartJob)), "a4|D|" + stop,
          "a5|E|" + stop},
         net::RunOutcome::Stopped,
         {0, 1, 1}},
        {"cancelled during the first",
         0,
         {"a1|A|" + stop, "a2|B|" + stop, "a3|C|" + stop, "a4|D|" + stop, "a5|E|" + stop},
         net::RunOutcome::Stopped,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rows rows;
        Progress progress;
        progress.cancelAt = c.cancelAt;
        AuctionBatch batch(
            subjects,
            [&](const BatchSubject& s) -> std::unique_ptr<net::WorkerJob> {
                // Counting here rather than in the job means a subject whose factory returns
                // nullptr still moves the cancel point along.
                ++progress.created;
                // A null job does not end the batch: a3 gets a row with an empty page and the
                // CannotStartJob text, and its outcome is 1.
                if (s.auctionId == "a3") return nullptr;
                return std::make_unique<AnswerJob>(s.auctionId, s.auctionId == "a2");
            },
            rows);
        // Stopped is expected whenever a cancel was seen, even if every row was still written.
        EXPECT_EQ(net::RunList(batch.size(), batch, progress), c.outcome);
        EXPECT_EQ(rows.rows, c.rows);
        EXPECT_EQ(rows.closes, 1);
        EXPECT_EQ(batch.outcomes(), c.outcomes);
    }
}

// The same run through BatchReportResults into a real report. With cancelAt 2, a1 and a2 answer
// and a3 to a5 are interrupted, which gives two answers, three Interrupted texts and five title
// rows.
TEST(AuctionBatch, CancelledAfterTwoOfFiveInTheResultReport) {
    bidding::BatchReport report;
    BatchReportResults results(report);
    Progress progress;
    progress.cancelAt = 2;
    AuctionBatch batch(
        {{"a1", "A"}, {"a2", "B"}, {"a3", "C"}, {"a4", "D"}, {"a5", "E"}},
        [&](const BatchSubject& s) -> std::unique_ptr<net::WorkerJob> {
            ++progress.created;
            return std::make_unique<AnswerJob>(s.auctionId, false);
        },
        results);
    net::RunList(batch.size(), batch, progress);
    ASSERT_TRUE(report.isClosed());
    // The search restarts one byte past each hit, so overlapping matches would also be counted.
    auto count = [&](std::string_view part) {
        std::size_t n = 0;
        for (auto at = report.text().find(part); at != std::string::npos;
             at = report.text().find(part, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("answer a"), 2u);
    EXPECT_EQ(count(core::text(core::TextId::Interrupted)), 3u);
    EXPECT_EQ(count("<TR BGCOLOR="), 5u) << "a title row for every auction";
}

}  // namespace
}  // namespace sorvikan::tools

#pragma once

// What the tool commands share: the auctions named on the command line, a progress window that
// is no window, and the batch outcome as terminal lines.

#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_support.h"
#include "cli/command_line.h"
#include "core/velto_doc.h"
#include "net/job_runner.h"
#include "tools/auction_batch.h"

namespace sorvikan::cli {

// Fails unless the list file and at least one auction ID are given.
void needListAndAuctions(const ParsedArgs& args, std::string_view command);

// The auctions named from positional argument `first` on, each once, in the order given; an
// ID the list does not hold fails the command.
std::vector<const core::AucItem*> namedAuctions(const core::CVeltoDoc& doc, const ParsedArgs& args,
                                                std::string_view command, std::size_t first = 1);

// One line per auction: ID, title, then "ok", the job's error text or "処理中断".
class BatchLines : public tools::BatchResults {
public:
    explicit BatchLines(std::ostream& out) : m_out(out) {}

    void addProcessed(std::string_view auctionId, std::string_view title,
                      std::string_view answerPage, std::string_view errorText) override;
    void addInterrupted(std::string_view auctionId, std::string_view title) override;

    bool allSucceeded() const { return m_allSucceeded; }

private:
    std::ostream& m_out;
    bool m_allSucceeded = true;
};

}  // namespace sorvikan::cli

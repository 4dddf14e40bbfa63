/*
 * Collects every command the tool knows into one table, built on the first call from each command
 * file's spec factories and kept for the rest of the run.
 */
#include "cli/commands.h"

#include "cli/bidding_commands.h"
#include "cli/edit_commands.h"
#include "cli/fetch_command.h"
#include "cli/import_command.h"
#include "cli/list_command.h"
#include "cli/network_commands.h"
#include "cli/search_command.h"
#include "cli/show_command.h"
#include "cli/tool_commands.h"

namespace sorvikan::cli {

const std::vector<CommandSpec>& commandTable() {
    // A function-local static set by a lambda is initialised once, even if several threads make
    // the first call; the vector's order is the order in which callers walking the table meet the
    // commands.
    static const std::vector<CommandSpec> table = [] {
        std::vector<CommandSpec> all{showCommand(), listCommand()};
        for (CommandSpec& c : editCommands()) all.push_back(std::move(c));
        all.push_back(fetchCommand());
        for (CommandSpec& c : networkCommands()) all.push_back(std::move(c));
        all.push_back(importCommand());
        all.push_back(searchCommand());
        for (CommandSpec& c : biddingCommands()) all.push_back(std::move(c));
        all.push_back(watchListCommand());
        all.push_back(watchCommand());
        all.push_back(historyCommand());
        all.push_back(reportCommand());
        all.push_back(combineCommand());
        all.push_back(clockCommand());
        all.push_back(versionCommand());
        return all;
    }();
    return table;
}

}  // namespace sorvikan::cli

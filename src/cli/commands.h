#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "cli/cli_support.h"
#include "cli/command_line.h"

namespace sorvikan::cli {

// How a command uses the list file named by its first argument.
enum class ListUse {
    None,   // no list, only reads it, or takes the list itself (run)
    Edit,   // changes it: handed to the list's owner when one runs it
    Write,  // saves it after talking to the site: refused while an owner runs it
};

struct CommandSpec {
    std::string_view name;
    std::vector<OptionSpec> options;
    // Throws CommandError on refusal or failure.
    std::function<void(CliContext&, const ParsedArgs&)> run;
    ListUse list = ListUse::None;
};

const std::vector<CommandSpec>& commandTable();

}  // namespace sorvikan::cli

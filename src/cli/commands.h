#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "cli/cli_support.h"
#include "cli/command_line.h"

namespace sorvikan::cli {

struct CommandSpec {
    std::string_view name;
    std::vector<OptionSpec> options;
    // Throws CommandError on refusal or failure.
    std::function<void(CliContext&, const ParsedArgs&)> run;
};

const std::vector<CommandSpec>& commandTable();

}  // namespace sorvikan::cli

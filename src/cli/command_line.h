#pragma once

// Splits a command's arguments into positional ones and the options it knows. Options may
// stand anywhere after the command, as "--name value" or "--name=value"; "--" ends them, so an
// ID or a comment that starts with '-' can still be given.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvikan::cli {

struct OptionSpec {
    std::string_view name;  // without the leading "--"
    bool takesValue = false;
};

struct ParsedArgs {
    std::vector<std::string> positional;
    std::map<std::string, std::string, std::less<>> options;  // flags map to ""

    bool has(std::string_view name) const { return options.find(name) != options.end(); }
    std::optional<std::string> value(std::string_view name) const {
        auto it = options.find(name);
        if (it == options.end()) return std::nullopt;
        return it->second;
    }
};

// nullopt with the reason in error for an unknown option, a missing value or a repeated one.
std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args,
                                    const std::vector<OptionSpec>& specs, std::string& error);

}  // namespace sorvikan::cli

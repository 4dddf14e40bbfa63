/*
 * Implements the command-line splitting: each argument string becomes either a positional argument
 * or a named option, every "--name" is checked against the command's option specs, and the first
 * bad one returns nullopt with the reason in error.
 */
#include "cli/command_line.h"

#include <algorithm>

namespace sorvikan::cli {

std::optional<ParsedArgs> parseArgs(const std::vector<std::string>& args,
                                    const std::vector<OptionSpec>& specs, std::string& error) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Anything that is not a double-dash word, and everything after "--", is kept in order as
        // positional, so single-dash words such as "-o" reach the command untouched.
        if (optionsEnded || arg.size() < 2 || !arg.starts_with("--")) {
            // A lone "-" or "-5" is data, not an option.
            parsed.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        std::string_view body = std::string_view(arg).substr(2);
        auto eq = body.find('=');
        std::string_view name = body.substr(0, eq);
        auto known = std::find_if(specs.begin(), specs.end(),
                                  [&](const OptionSpec& s) { return s.name == name; });
        if (known == specs.end()) {
            error = "unknown option --" + std::string(name);
            return std::nullopt;
        }
        std::string value;
        if (known->takesValue) {
            if (eq != std::string_view::npos) {
                value = std::string(body.substr(eq + 1));
            } else if (i + 1 < args.size()) {
                // A value given as the next word is taken whatever it looks like: "--amount --x"
                // makes "--x" the amount.
                value = args[++i];
            } else {
                error = "option --" + std::string(name) + " needs a value";
                return std::nullopt;
            }
        } else if (eq != std::string_view::npos) {
            error = "option --" + std::string(name) + " takes no value";
            return std::nullopt;
        }
        // emplace leaves the map unchanged for a name already present, so a repeated option is
        // refused rather than overriding the first; flags store an empty value.
        if (!parsed.options.emplace(std::string(name), std::move(value)).second) {
            error = "option --" + std::string(name) + " given twice";
            return std::nullopt;
        }
    }
    return parsed;
}

}  // namespace sorvikan::cli

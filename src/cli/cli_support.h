#pragma once

// What every command of the headless companion shares: its streams, the settings store, and
// the conversions between the terminal's UTF-8 and the engine's CP932.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/ini_settings.h"

namespace sorvikan::core {
class Clock;
class CVeltoDoc;
}  // namespace sorvikan::core

namespace sorvikan::cli {

// A command's refusal or error; the message is UTF-8 and goes to stderr with exit status 1.
// Thrown only inside the CLI and caught by runCli.
class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& utf8Message);
// Fails with one of the program's own (CP932) texts.
[[noreturn]] void failWithText(std::string_view cp932Text);

// The document of a list this process owns and runs, for the editing commands other processes
// hand to it.
struct OwnedList {
    core::CVeltoDoc& doc;
    // Saves now; empty when saved, else why not (the owner keeps trying).
    std::function<std::string()> save;
    // The owner's site clock, when it keeps one: forwarded commands judge "ended" by it.
    const core::Clock* siteClock = nullptr;
};

struct CliContext {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    core::IniSettings& settings;
    // Where the password protection keeps its key.
    std::filesystem::path keyFolder;
    // Where traffic dumps go; none are written without one.
    std::filesystem::path dumpFolder = {};
    // Set while a command forwarded by another process runs in the list's owner.
    OwnedList* owned = nullptr;
};

// A command-line text as engine text; fails naming what it is when CP932 cannot hold it.
std::string engineText(std::string_view utf8, std::string_view what);

// One line of the input stream (without its line end), as engine text: the only way a
// password reaches the program, so that it never shows in a process list or a shell history.
std::string readPasswordLine(std::istream& in);

// Strict decimal int32; nullopt for anything else (blanks, signs other than a leading '-',
// overflow).
std::optional<std::int32_t> parseInt32(std::string_view text);

}  // namespace sorvikan::cli

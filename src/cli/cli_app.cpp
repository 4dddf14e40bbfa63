/*
 * Runs the whole command-line program on the given argument vector. Options before the command
 * name are read first, and then the command is found by its exact name in the command table. Its
 * own arguments are parsed next, and only then are the settings loaded, either from --config or
 * from the user's settings folder. The command then runs directly, or through runOnGuardedList
 * when it works on a list. Every failure is thrown and caught in runCli, which turns it into one
 * line on err and exit status 1.
 */
#include "cli/cli_app.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include "cli/commands.h"
#include "cli/list_guard.h"
#include "core/user_paths.h"

namespace sorvikan::cli {
namespace {

// Printed to out with status 0 for --help, or to err with status 1 when no command name is given.
constexpr std::string_view kUsage =
    R"(Usage: sorvikan-cli [--config FILE] COMMAND FILE.qvl [ARGUMENTS]

Shows and edits auction list files. Every change is saved at once, atomically.

Commands:
  show FILE.qvl                        print the list as JSON (UTF-8)
  list FILE.qvl                        print the auctions as a table
  new FILE.qvl [--user ID] [--password-stdin] [--force]
                                       create an empty list (--force replaces a file)
  account FILE.qvl --user ID --password-stdin
                                       set the site ID and password
  add FILE.qvl ID... [--fetch]         add auctions by ID (--fetch: and read their pages)
  delete FILE.qvl ID...                remove auctions
  reserve FILE.qvl ID --amount N [--seconds S]
                                       reserve a bid of N yen, S seconds before the end
                                       (S is 0 or more; defaults to the last one used,
                                       first 60)
  cancel FILE.qvl ID...                cancel reservations
  group FILE.qvl add NAME
  group FILE.qvl rename OLD NEW
  group FILE.qvl delete NAME
  group FILE.qvl limit NAME MAXWINS [--count-leading]
                                       win limit of a group (0: none; "" is the main group)
  set-group FILE.qvl GROUP ID...       move auctions to a group ("" is the main group)
  label FILE.qvl N ID...               give auctions label N (0 removes it)
  comment FILE.qvl TEXT ID... [--break]
                                       set the comment (--break: line break after it)
  refresh FILE.qvl [ID...] [--thumbnails]
                                       read the auctions' pages again (all when no ID is
                                       given; --thumbnails: only their pictures); one line
                                       per auction: ID, title, status
  import FILE.qvl URL... [--max-pages N] [--include TEXT] [--exclude TEXT]
         [--price-from N] [--price-to N] [--no-store] [--no-reserve] [--pay BITS]
         [--no-blacklist]
                                       take in the auctions of search-result and seller
                                       listing pages (next pages followed up to N pages
                                       in all; 0, the default: no limit); any filter
                                       option drops the new auctions that fail it once
                                       their pages are read (keywords against the whole
                                       page; --pay: payment bits 0x02 0x04 0x08 0x10, one
                                       suffices); one line per auction: ID, title, kept,
                                       dropped or already in the list
  search FILE.qvl [--include TEXT] [--exclude TEXT] [--html]
                                       the auctions whose titles (--html: stored pages)
                                       match the keywords: ID and title per line
  parse item|seller|watchlist|bidhist|listing PAGE [--now "YYYY-MM-DD hh:mm:ss"]
        [--server-number N]
        [--page-url PREFIX] [--host H]
                                       read a saved page (as the site served it) the way
                                       the program does and print what it finds as JSON
                                       (--host completes relative next-page links)
  watchlist FILE.qvl                   add the account's watch list to the list and read
                                       the new auctions' pages
  watch FILE.qvl ID...                 add auctions to the account's watch list; one line
                                       per auction: ID, title, outcome
  history FILE.qvl ID... [--analyse]   the auctions' detailed bid logs as tables
                                       (--analyse: and the bidder analysis over them)
  report FILE.qvl ID... [--yes]        report auctions as pirated goods (without --yes
                                       only show what would be sent)
  combine FILE.qvl ID... -o OUT.html   the auctions' stored pages in one HTML file
  clock [--set]                        the offset between the time page and this clock
                                       (--set: set the clock, which needs the right to)
  version                              this version and the latest one
  run FILE.qvl [--until-done] [--no-refresh]
                                       unattended sniping: refreshes the list, then places
                                       every reserved bid at its moment (a tick on every
                                       second), saving as it goes; one line per event.
                                       --until-done: exit once no reservation can fire.
                                       Ctrl+C stops all communication, saves and exits.
  bid FILE.qvl ID... [--test] [--output FILE]
                                       sign in and bid the reserved amounts now; --test
                                       stops before the confirmation and prints the result
                                       report (HTML), or writes it to --output
  login FILE.qvl                       sign in with the list's account and report it
  fetch URL [--post BODY] [--body] [--dump]
                                       one exchange through the program's own session
                                       (site settings, ConnectTo, cookies, redirections):
                                       status, final address, headers, body size

Options:
  --config FILE       the settings file to use instead of
                      ~/.config/Sorvi-kan/!!クォルバ!!ソルビカン.ini
  --password-stdin    read the password from the first line of standard input
                      (it is never taken from the command line)
  --help              show this text

"--" ends the options, for IDs or texts that start with '-'.
Exit status: 0 done, 1 refused or failed (the reason on standard error).
)";

// commandIndex is the position in args of the first argument that does not start with '-'. It
// equals args.size() when every argument was a global option.
struct GlobalOptions {
    std::optional<std::filesystem::path> config;
    bool help = false;
    std::size_t commandIndex = 0;
};

// Only leading arguments that start with '-' are consumed here, and any of them other than the
// help and config forms fails. For example, ["--config", "a.ini", "show", "x.qvl"] gives config
// "a.ini" and commandIndex 2. Options written after the command name are left for the command's
// own parser.
GlobalOptions parseGlobal(const std::vector<std::string>& args) {
    GlobalOptions g;
    std::size_t i = 0;
    while (i < args.size() && args[i].starts_with("-")) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            g.help = true;
            ++i;
        } else if (a == "--config") {
            // "--config" as the last argument has no file to take, so it fails here rather than
            // reading past the end.
            if (i + 1 >= args.size()) fail("option --config needs a file");
            g.config = args[i + 1];
            i += 2;
        } else if (a.starts_with("--config=")) {
            // 9 is the length of "--config=". A bare "--config=" leaves an empty path, which the
            // check after the loop rejects.
            g.config = a.substr(9);
            ++i;
        } else {
            fail("unknown option " + a + " (see sorvikan-cli --help)");
        }
    }
    // Both forms of the option can yield an empty path ("--config=" or an empty next argument), so
    // one check after the loop covers them.
    if (g.config && g.config->empty()) fail("option --config needs a file");
    g.commandIndex = i;
    return g;
}

}  // namespace

int runCli(std::vector<std::string> args, std::istream& in, std::ostream& out, std::ostream& err) {
    try {
        GlobalOptions global = parseGlobal(args);
        if (global.help) {
            out << kUsage;
            return 0;
        }
        // Every argument was a global option, so there is no command to run.
        if (global.commandIndex >= args.size()) {
            err << kUsage;
            return 1;
        }
        const std::string& name = args[global.commandIndex];
        const auto& table = commandTable();
        auto command = std::find_if(table.begin(), table.end(),
                                    [&](const CommandSpec& c) { return c.name == name; });
        if (command == table.end()) fail("unknown command " + name + " (see sorvikan-cli --help)");

        // The command's options are copied, so adding "help" leaves the shared table untouched.
        // This lets every command accept --help.
        std::vector<OptionSpec> options = command->options;
        options.push_back({"help", false});
        std::string error;
        // Only the arguments after the command name are parsed; the name itself is skipped by the
        // + 1.
        auto parsed = parseArgs(
            {args.begin() + static_cast<std::ptrdiff_t>(global.commandIndex) + 1, args.end()},
            options, error);
        if (!parsed) fail(name + ": " + error + " (see sorvikan-cli --help)");
        // Help given after a command prints the full usage, not a text for that command alone.
        if (parsed->has("help")) {
            out << kUsage;
            return 0;
        }

        // Settings are read only after the arguments parse, so a usage error is reported without
        // touching the settings file. An explicit --config path replaces the default file
        // entirely.
        const core::UserPaths paths = core::findUserPaths(core::UserEnvironment::ofProcess());
        std::filesystem::path settingsPath = global.config ? *global.config : paths.settingsFile();
        // An empty path here can only come from findUserPaths, because an empty --config was
        // already refused.
        if (settingsPath.empty())
            fail("cannot find the settings folder: neither XDG_CONFIG_HOME nor HOME is set");
        core::IniSettings settings(settingsPath);
        if (!settings.loaded()) fail("settings: " + settings.error());

        // The key folder depends on the loaded settings, so the context can only be built after
        // they load.
        CliContext context{in, out, err, settings, paths.keyFolder(settings), paths.dumpFolder()};
        int status = 0;
        // Commands that use no list run directly and keep status 0. List commands get their status
        // from runOnGuardedList, which receives the arguments starting at the command name itself,
        // not after it.
        if (command->list == ListUse::None)
            command->run(context, *parsed);
        else
            status = runOnGuardedList(
                *command, context, *parsed,
                {args.begin() + static_cast<std::ptrdiff_t>(global.commandIndex), args.end()});
        // Flushed before returning, so that output reaches the stream even when the caller does
        // not flush it.
        out.flush();
        return status;
    } catch (const CommandError& e) {
        err << "sorvikan-cli: " << e.what() << '\n';
    } catch (const std::exception& e) {
        err << "sorvikan-cli: unexpected failure: " << e.what() << '\n';
    }
    return 1;
}

}  // namespace sorvikan::cli

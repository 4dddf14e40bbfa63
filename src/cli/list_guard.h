#pragma once

// The companion's side of "one list, one writer" (core/list_owner.h): commands that change a
// list run under its edit lock, or go to the process that owns it, or are refused naming it;
// `run` owns its list and takes the others' editing commands through its socket.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/list_owner.h"
#include "core/list_owner_channel.h"

namespace sorvikan::net {
class Dispatcher;
}

namespace sorvikan::cli {

// Runs a command with ListUse Edit or Write on the list named by its first argument. args is
// the command line from the command's name on, as the owner would run it. Returns the exit
// status; throws CommandError for refusals.
int runOnGuardedList(const CommandSpec& command, CliContext& context, const ParsedArgs& parsed,
                     const std::vector<std::string>& args);

// In the owner: runs a forwarded editing command against the owned document.
core::OwnerReply runForwardedCommand(CliContext& ownerContext, OwnedList& owned,
                                     const core::OwnerRequest& request);

// The list taken by `run`: refuses when another process owns it, and once serving, applies
// the editing commands other processes send on the dispatcher's thread.
class ListOwnerSession {
public:
    // Fails (CommandError naming the owner) when the list is owned elsewhere.
    ListOwnerSession(const std::filesystem::path& list, std::string_view program);
    ~ListOwnerSession();

    void loaded() { m_ownership->loaded(); }
    // Starts taking changes; onApplied runs on the owner thread after each one. False with
    // error when the socket cannot be made (the list stays owned; others are refused).
    bool serve(CliContext& context, OwnedList& owned, net::Dispatcher& dispatcher,
               std::function<void(const core::OwnerRequest&, const core::OwnerReply&)> onApplied,
               std::string& error);
    // Stops taking changes; one not yet begun is answered as not applied.
    void stopServing();

private:
    std::unique_ptr<core::ListOwnership> m_ownership;
    std::unique_ptr<core::OwnerChannelServer> m_server;
};

}  // namespace sorvikan::cli

/*
 * Keeps one writer per list file on the command side. runOnGuardedList takes the list's edit lock.
 * If no process owns the list, it runs the command under that lock. Otherwise it drops the lock
 * and either refuses the command or forwards the command line, with any stdin password line, to
 * the owner's socket and relays the reply. In the owner, ListOwnerSession claims the list and
 * serves that socket, posting each call to the dispatcher. There, runForwardedCommand parses and
 * runs the editing command against the owned document and captures its output.
 */
#include "cli/list_guard.h"

#include <algorithm>
#include <chrono>
#include <istream>
#include <sstream>

#include "net/dispatcher.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;

// An owner answers between two ticks; this only ends the wait for one that hangs.
constexpr std::chrono::seconds kOwnerAnswerLimit{60};

std::string ownedMessage(const fs::path& list, const core::ListOwnerInfo& owner) {
    return list.string() + " is open for running in " + owner.describe();
}

}  // namespace

int runOnGuardedList(const CommandSpec& command, CliContext& context, const ParsedArgs& parsed,
                     const std::vector<std::string>& args) {
    if (parsed.positional.empty()) {
        command.run(context, parsed);  // the command refuses its missing arguments itself
        return 0;
    }
    const fs::path list = parsed.positional[0];
    std::string error;
    // The owner is checked only while the lock is held, so a command that finds no owner runs with
    // the lock still held.
    auto lock = core::lockListForEdit(list, error);
    if (!lock) fail(list.string() + ": " + error);
    std::optional<core::ListOwnerInfo> owner = core::listOwner(list);
    if (!owner) {
        command.run(context, parsed);  // read, change and save under the lock
        return 0;
    }
    // The lock is dropped before refusing or forwarding, so neither path holds it while waiting up
    // to the answer limit.
    lock->release();
    // Only Edit commands can be forwarded; Write commands such as refresh are refused while an
    // owner runs.
    if (command.list != ListUse::Edit)
        fail(ownedMessage(list, *owner) + "; " + std::string(command.name) +
             " cannot run beside it. Nothing was changed.");
    core::OwnerRequest request{args, {}};
    // The owner cannot read this process's stdin, so the password line travels as the request's
    // input, with the newline getline removed put back.
    if (parsed.has("password-stdin")) {
        std::string line;
        std::getline(context.in, line);
        request.input = line + "\n";
    }
    bool sent = false;
    auto reply = core::sendToOwner(core::ListGuardPaths::of(list).socket, request,
                                   kOwnerAnswerLimit, error, &sent);
    // Overwrites the request's copy of the input once the send is over, whatever its outcome.
    std::fill(request.input.begin(), request.input.end(), '\0');
    // sent separates the two failures. After sending, the owner may still apply the change, so the
    // user is told to check the list. Before sending, nothing changed.
    if (!reply && sent)
        fail(ownedMessage(list, *owner) + ", which did not answer in time (" + error +
             "). It may still apply the change: check the list before repeating it.");
    if (!reply)
        fail(ownedMessage(list, *owner) + ", which did not take the change (" + error +
             "). Nothing was changed: make the change there, or after it ends.");
    // The owner's captured output and status become this process's own.
    context.out << reply->out;
    context.err << reply->err;
    return reply->status;
}

core::OwnerReply runForwardedCommand(CliContext& ownerContext, OwnedList& owned,
                                     const core::OwnerRequest& request) {
    // Each forwarded command gets its own streams: input from the request and output captured for
    // the reply. Its context points at the owned list, so EditedList uses the owner's document.
    std::istringstream in(request.input);
    std::ostringstream out, err;
    CliContext context{
        in,    out, err, ownerContext.settings, ownerContext.keyFolder, ownerContext.dumpFolder,
        &owned};
    core::OwnerReply reply;
    // status is assigned only when the command returns; a caught failure leaves OwnerReply's
    // initial status and puts the message in err.
    try {
        if (request.args.empty()) fail("no command");
        const auto& table = commandTable();
        auto command = std::find_if(table.begin(), table.end(), [&](const CommandSpec& c) {
            return c.name == request.args.front();
        });
        // The same rule as the sending side: anything but an Edit command is refused here too.
        if (command == table.end() || command->list != ListUse::Edit)
            fail(request.args.front() + ": not a change the running list takes");
        std::string error;
        // The first argument is the command's name, so parsing starts after it.
        auto parsed =
            parseArgs({request.args.begin() + 1, request.args.end()}, command->options, error);
        if (!parsed) fail(std::string(command->name) + ": " + error);
        command->run(context, *parsed);
        reply.status = 0;
    } catch (const CommandError& e) {
        err << "sorvikan-cli: " << e.what() << '\n';
    } catch (const std::exception& e) {
        err << "sorvikan-cli: unexpected failure: " << e.what() << '\n';
    }
    reply.out = out.str();
    reply.err = err.str();
    return reply;
}

ListOwnerSession::ListOwnerSession(const fs::path& list, std::string_view program) {
    auto claim = core::ListOwnership::claim(list, program);
    switch (claim.outcome) {
        case core::ListOwnership::Outcome::Owned:
            m_ownership = std::move(claim.ownership);
            return;
        case core::ListOwnership::Outcome::OwnedByOther:
            fail(ownedMessage(list, claim.owner) + "; a second one is not started.");
        // Failed leaves the switch and reports the claim's own error text.
        case core::ListOwnership::Outcome::Failed:
            break;
    }
    fail(list.string() + ": " + claim.error);
}

ListOwnerSession::~ListOwnerSession() {
    stopServing();
}

bool ListOwnerSession::serve(
    CliContext& context, OwnedList& owned, net::Dispatcher& dispatcher,
    std::function<void(const core::OwnerRequest&, const core::OwnerReply&)> onApplied,
    std::string& error) {
    // The server's thread only hands the call over; the document is touched on the owner's.
    m_server = std::make_unique<core::OwnerChannelServer>(
        m_ownership->paths().socket,
        [&context, &owned, &dispatcher, onApplied](std::shared_ptr<core::OwnerCall> call) {
            dispatcher.post([&context, &owned, onApplied, call] {
                // When begin refuses the call, nothing runs and no reply is finished here.
                if (!call->begin()) return;
                core::OwnerReply reply = runForwardedCommand(context, owned, call->request());
                // onApplied sees the request and the reply before the sender gets its answer.
                if (onApplied) onApplied(call->request(), reply);
                call->finish(std::move(reply));
            });
        });
    if (m_server->start(error)) return true;
    // On a failed start the server is dropped, so stopServing and the destructor find nothing to
    // stop.
    m_server.reset();
    return false;
}

void ListOwnerSession::stopServing() {
    if (m_server) m_server->stop();
    m_server.reset();
}

}  // namespace sorvikan::cli

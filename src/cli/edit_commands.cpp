#include "cli/edit_commands.h"

#include <algorithm>
#include <ctime>
#include <ostream>

#include "cli/list_file_access.h"
#include "cli/network_commands.h"
#include "cli/site_time_lines.h"
#include "core/cp932.h"
#include "core/site_config.h"
#include "core/text_table.h"
#include "tools/clock_sync.h"
#include "tools/site_time_meter.h"

namespace sorvikan::cli {
namespace {

namespace fs = std::filesystem;
using core::AucItem;
using core::CVeltoDoc;
using core::Group;

// Texts the reservation dialog shows, and the framework's integer prompt.
constexpr core::TextId kAuctionEnded = core::TextId::AuctionEnded;
constexpr core::TextId kBadAmount = core::TextId::BadBidAmount;
constexpr core::TextId kBelowCurrentPrice = core::TextId::BelowCurrentPrice;
constexpr core::TextId kSetIdFirst = core::TextId::SetIdFirst;
constexpr core::TextId kNeedInteger = core::TextId::NeedInteger;

constexpr int kDefaultBidSeconds = 60;
// Only an end this near the machine's time can be judged otherwise on the site's: an offset
// larger than this is not trusted anyway.
constexpr std::chrono::hours kSiteTimeMatters{1};
// The one reading of the site's time a command takes may hold it this long at most.
constexpr std::chrono::seconds kQuickTimePage{3};

void needPositional(const ParsedArgs& args, std::string_view command, std::size_t min,
                    std::size_t max) {
    std::size_t n = args.positional.size();
    if (n < min || n > max)
        fail(std::string(command) + ": wrong number of arguments (see sorvikan-cli --help)");
}

fs::path listPath(const ParsedArgs& args) {
    return fs::path(args.positional.at(0));
}

void note(const CliContext& context, std::string_view cp932Text) {
    context.err << "sorvikan-cli: " << core::cp932::toUtf8(cp932Text) << '\n';
}

// The auctions named by the IDs, each once, in the order given; an unknown ID fails the whole
// command before anything changes.
std::vector<AucItem*> findAuctions(const CVeltoDoc& doc, const std::vector<std::string>& args,
                                   std::size_t first) {
    std::vector<AucItem*> items;
    for (std::size_t i = first; i < args.size(); ++i) {
        AucItem* item = doc.findAuction(engineText(args[i], "the auction ID"));
        if (!item) fail("unknown auction ID: " + args[i]);
        if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    }
    return items;
}

// IDs end up in the path of the item page address, so only the characters the site uses in
// them are taken; anything else could change which page is asked for.
std::string auctionIdFromArgument(const std::string& arg) {
    bool plain = !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    if (!plain) fail("not an auction ID (letters and digits only): " + arg);
    return arg;
}

std::string groupNameArgument(const std::string& arg) {
    return engineText(arg, "the group name");
}

Group& existingGroup(CVeltoDoc& doc, const std::string& name) {
    Group* group = doc.groups().find(name);
    if (!group) fail("no group named \"" + core::cp932::toUtf8(name) + "\"");
    return *group;
}

// Only groups the user made can be renamed or deleted.
Group& userGroup(CVeltoDoc& doc, const std::string& name) {
    Group& group = existingGroup(doc, name);
    if (group.isMain() || group.isExclusion())
        fail("the group \"" + core::cp932::toUtf8(group.displayName()) +
             "\" cannot be renamed or deleted");
    return group;
}

// Amount text as the reservation dialog reads it: thousands commas are dropped. Anything that
// is not a whole positive number of yen is refused with the dialog's text.
std::int32_t amountArgument(std::string text) {
    std::erase(text, ',');
    auto amount = parseInt32(text);
    if (!amount || *amount <= 0) failWithText(core::text(kBadAmount));
    return *amount;
}

std::int32_t integerArgument(const std::string& text) {
    auto value = parseInt32(text);
    if (!value) failWithText(core::text(kNeedInteger));
    return *value;
}

// The time by which a command judges whether the auction has ended: the site's, where it can
// change the answer. Inside a running owner its site clock tells; otherwise, for an end within
// the hour, one quick reading of the time page. When that fails the machine's clock judges,
// and the user is told.
std::time_t endJudgingNow(const CliContext& context, const AucItem& item) {
    using std::chrono::system_clock;
    if (context.owned && context.owned->siteClock)
        return system_clock::to_time_t(context.owned->siteClock->now());
    core::SystemClock machine;
    const std::time_t machineNow = system_clock::to_time_t(machine.now());
    const std::optional<std::time_t> end = item.EndTime.toTimeT();
    if (!end || item.EndTime.value() == 0.0) return machineNow;
    const auto apart =
        std::chrono::seconds(*end > machineNow ? *end - machineNow : machineNow - *end);
    if (apart > kSiteTimeMatters) return machineNow;

    const core::SiteConfig site = core::loadSiteConfig(context.settings);
    tools::HttpTimePage page(site, kQuickTimePage);
    tools::SiteTimeMeterOptions once;
    once.rounds = 0;
    const tools::SiteTimeReading reading = tools::measureSiteTime(page, machine, once);
    if (!reading.trusted()) {
        context.err << "sorvikan-cli: the site's time could not be read ("
                    << SiteTimeLines::whyNotTrusted(reading)
                    << "); whether the auction has ended is judged on this machine's clock\n";
        return system_clock::to_time_t(machine.now());
    }
    return system_clock::to_time_t(machine.now() + reading.offset);
}

// --- commands ---

void runNew(CliContext& context, const ParsedArgs& args) {
    needPositional(args, "new", 1, 1);
    fs::path path = listPath(args);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(path, ec)) && !args.has("force"))
        fail(path.string() + " already exists (--force replaces it)");
    CVeltoDoc doc;
    std::string user =
        args.value("user") ? engineText(*args.value("user"), "the user ID") : std::string();
    std::string password =
        args.has("password-stdin") ? readPasswordLine(context.in) : std::string();
    if (!user.empty() || !password.empty()) doc.SetAccount(std::move(user), std::move(password));
    saveList(context, path, doc);
}

void runAccount(CliContext& context, const ParsedArgs& args) {
    needPositional(args, "account", 1, 1);
    if (!args.value("user") || !args.has("password-stdin"))
        fail("account: needs --user ID and --password-stdin");
    std::string user = engineText(*args.value("user"), "the user ID");
    if (user.empty()) fail("account: the user ID cannot be empty");
    EditedList list(context);
    CVeltoDoc& doc = list.doc();
    list.load(listPath(args));
    std::string password = readPasswordLine(context.in);
    doc.SetAccount(std::move(user), std::move(password));
    list.save();
}

void runAdd(CliContext& context, const ParsedArgs& args) {
    needPositional(args, "add", 2, SIZE_MAX);
    std::vector<std::string> ids;
    for (std::size_t i = 1; i < args.positional.size(); ++i)
        ids.push_back(auctionIdFromArgument(args.positional[i]));
    EditedList list(context);
    CVeltoDoc& doc = list.doc();
    list.load(listPath(args));
    auto add = [&] {
        for (const std::string& id : ids) {
            if (doc.findAuction(id))
                context.err << "sorvikan-cli: " << id << " is already in the list\n";
            doc.AddAuction(id);
        }
        return ids;
    };
    bool ok = true;
    if (args.has("fetch") && list.owned()) {
        // The owner's own jobs read the pages; its session is the one signed in.
        add();
        std::vector<AucItem*> added;
        for (const std::string& id : ids) added.push_back(doc.findAuction(id));
        doc.RefreshAuctions(added, false);
        context.out << "the running program reads the pages of the added auctions\n";
    } else if (args.has("fetch")) {
        ok = runJobsAndReport(context, doc, [&](JobSession&) { return add(); });
    } else {
        add();
    }
    list.save();
    if (!ok) fail("add: some auctions could not be fetched");
}

void runDelete(CliContext& context, const ParsedArgs& args) {
    needPositional(args, "delete", 2, SIZE_MAX);
    EditedList list(context);
    CVeltoDoc& doc = list.doc();
    list.load(listPath(args));
    doc.DeleteAuctions(findAuctions(doc, args.positional, 1));
    list.save();
}

void runReserve(CliContext& context, const ParsedArgs& args) {
    needPositional(args, "reserve", 2, 2);
    if (!args.value("amount")) fail("reserve: needs --amount N");
    EditedList list(context);
    CVeltoDoc& doc = list.doc();
    list.load(listPath(args));
    // The reservation is still taken; without an ID it only cannot be placed yet.
    if (doc.userId().empty()) note(context, core::text(kSetIdFirst));
    AucItem& item = *findAuctions(doc, args.positional, 1).front();
    if (auctionHasEnded(item, endJudgingNow(context, item)))
        failWithText(core::text(kAuctionEnded));
    const bool given = args.value("seconds").has_value();
    const std::int32_t seconds =
        given ? integerArgument(*args.value("seconds"))
              : context.settings.getInt("BidDialog", "DefaultTime", kDefaultBidSeconds);
    // The window of a negative number of seconds before the end opens after the end: such a
    // reservation would show as set and never fire.
    if (seconds < 0)
        fail(given ? "reserve: --seconds must be 0 or more (seconds before the end; " +
                         std::to_string(seconds) + " would never fire)"
                   : "reserve: the proposed time in the settings (BidDialog DefaultTime = " +
                         std::to_string(seconds) +
                         ") would never fire; give --seconds N (0 or more)");
    std::int32_t amount = amountArgument(*args.value("amount"));
    if (amount < item.CurrentPrice) failWithText(core::text(kBelowCurrentPrice));
    doc.reserveOne(item, seconds, amount);
    list.save();
    // Like the dialog, the next reservation proposes the time used last.
    context.settings.setInt("BidDialog", "DefaultTime", seconds);
    if (!context.settings.save())
        context.err << "sorvikan-cli: the reservation is saved, the settings are not: "
                    << context.settings.error() << '\n';
}

void runCancel(CliContext& context, const ParsedArgs& args) {
    needPositional(args, "cancel", 2, SIZE_MAX);
    EditedList list(context);
    CVeltoDoc& doc = list.doc();
    list.load(listPath(args));
    doc.cancelReservations(findAuctions(doc, args.positional, 1));
    list.save();
}

void runGroup(CliContext& context, const ParsedArgs& args) {
    const auto& p = args.positional;
    if (p.size() < 2) fail("group: wrong number of arguments (see sorvikan-cli --help)");
    const std::string& action = p[1];
    if (args.has("count-leading") && action != "limit")
        fail("group: --count-leading goes with limit only");
    EditedList list(context);
    CVeltoDoc& doc = list.doc();
    auto checkedNewName = [&](const std::string& arg, std::optional<std::string_view> unchanged) {
        std::string name = groupNameArgument(arg);
        if (name.empty()) fail("group: a group name cannot be empty");
        if (auto refusal = doc.groupNameError(name, unchanged); !refusal.empty())
            failWithText(refusal);
        return name;
    };
    if (action == "add") {
        needPositional(args, "group add", 3, 3);
        list.load(listPath(args));
        doc.addGroup(checkedNewName(p[2], std::nullopt));
    } else if (action == "rename") {
        needPositional(args, "group rename", 4, 4);
        list.load(listPath(args));
        std::string oldName = userGroup(doc, groupNameArgument(p[2])).GroupName();
        std::string newName = checkedNewName(p[3], oldName);
        if (!doc.renameGroup(oldName, newName)) fail("group: cannot rename \"" + p[2] + "\"");
    } else if (action == "delete") {
        needPositional(args, "group delete", 3, 3);
        list.load(listPath(args));
        doc.deleteGroup(userGroup(doc, groupNameArgument(p[2])).GroupName());
    } else if (action == "limit") {
        needPositional(args, "group limit", 4, 4);
        list.load(listPath(args));
        Group& group = existingGroup(doc, groupNameArgument(p[2]));
        if (group.isExclusion()) fail("group: the exclusion group has no win limit");
        std::int32_t maxWins = integerArgument(p[3]);
        if (maxWins < 0) fail("group: the win limit cannot be negative (0 means no limit)");
        doc.setGroupLimits(group.GroupName(), maxWins, args.has("count-leading"));
    } else {
        fail("group: unknown action " + action + " (add, rename, delete or limit)");
    }
    list.save();
}

void runSetGroup(CliContext& context, const ParsedArgs& args) {
    needPositional(args, "set-group", 3, SIZE_MAX);
    EditedList list(context);
    CVeltoDoc& doc = list.doc();
    list.load(listPath(args));
    Group& group = existingGroup(doc, groupNameArgument(args.positional[1]));
    std::vector<AucItem*> items = findAuctions(doc, args.positional, 2);
    for (const AucItem* item : items) {
        if (item->Excluded && !group.isExclusion())
            fail("auction " + core::cp932::toUtf8(item->AuctionId) +
                 " is excluded and stays in its group");
    }
    // The same road as auctions dropped on a group: that group takes them in for the moment.
    Group* previous = doc.swapTakeInGroup(&group);
    for (AucItem* item : items) doc.placeInTakeInGroup(*item, group.GroupName());
    doc.swapTakeInGroup(previous);
    doc.setModified();
    list.save();
}

void runLabel(CliContext& context, const ParsedArgs& args) {
    needPositional(args, "label", 3, SIZE_MAX);
    auto label = parseInt32(args.positional[1]);
    if (!label) fail("label: not a label number: " + args.positional[1]);
    EditedList list(context);
    CVeltoDoc& doc = list.doc();
    list.load(listPath(args));
    if (*label != 0 && !doc.labels().find(*label))
        fail("label: this list has no label " + args.positional[1]);
    doc.setLabels(findAuctions(doc, args.positional, 2), *label);
    list.save();
}

void runComment(CliContext& context, const ParsedArgs& args) {
    needPositional(args, "comment", 3, SIZE_MAX);
    std::string comment = engineText(args.positional[1], "the comment");
    EditedList list(context);
    CVeltoDoc& doc = list.doc();
    list.load(listPath(args));
    doc.setComments(findAuctions(doc, args.positional, 2), comment, args.has("break"));
    list.save();
}

}  // namespace

bool auctionHasEnded(const AucItem& item, std::time_t now) {
    // 0.0 is the end time of an auction whose page was never read: not known, so not passed.
    if (item.EndTime.isValid() && item.EndTime.value() == 0.0) return false;
    auto end = item.EndTime.toTimeT();
    return end && *end < now;
}

std::vector<CommandSpec> editCommands() {
    return {
        {"new",
         {{"user", true}, {"password-stdin", false}, {"force", false}},
         runNew,
         ListUse::Write},
        {"account", {{"user", true}, {"password-stdin", false}}, runAccount, ListUse::Edit},
        {"add", {{"fetch", false}}, runAdd, ListUse::Edit},
        {"delete", {}, runDelete, ListUse::Edit},
        {"reserve", {{"amount", true}, {"seconds", true}}, runReserve, ListUse::Edit},
        {"cancel", {}, runCancel, ListUse::Edit},
        {"group", {{"count-leading", false}}, runGroup, ListUse::Edit},
        {"set-group", {}, runSetGroup, ListUse::Edit},
        {"label", {}, runLabel, ListUse::Edit},
        {"comment", {{"break", false}}, runComment, ListUse::Edit},
    };
}

}  // namespace sorvikan::cli

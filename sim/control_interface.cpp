/*
 * Serves the JSON control commands. handleControl takes the path after the control prefix and
 * finds the kCommands entry with the same method and name. It parses a POST body without throwing
 * and runs the command with a Context that borrows the server, request, response and body.
 * Commands read and change SiteData only inside state().access callbacks, and most that change it
 * then call notifyChanged. Fault rules and the clock are reached through the server and the state,
 * outside those callbacks, and every answer carries an "ok" flag.
 */
#include "sim/control_interface.h"

#include <climits>
#include <nlohmann/json.hpp>

#include "sim/site_json.h"

namespace sorvikan::sim {

using nlohmann::json;

namespace {

// Every answer is indented JSON ending in a newline and marked as not cacheable. The replace
// handler turns invalid UTF-8 into replacement characters instead of letting dump throw.
void answer(httplib::Response& response, const json& body, int status = 200) {
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    // Texts that arrived from forms may hold broken UTF-8; they are shown, not refused.
    response.set_content(body.dump(2, ' ', false, json::error_handler_t::replace) + "\n",
                         "application/json");
}

// Failures share one shape, {"ok": false, "error": ...}, with status 400 unless the caller passes
// 404.
void refuse(httplib::Response& response, const std::string& error, int status = 400) {
    answer(response, json{{"ok", false}, {"error", error}}, status);
}

// The rule's remaining count appears under "count", and every field uses the same name that
// addFault reads.
json faultToJson(const FaultRule& rule) {
    return json{{"path", rule.path},
                {"host", rule.host},
                {"kind", faultKindName(rule.kind)},
                {"delayMs", rule.delayMs},
                {"count", rule.remaining}};
}

// Each command gets the parsed body (an empty object for a GET) and answers itself.
struct Context {
    // All members are references, so a Context is usable only during the handleControl call that
    // builds it.
    SiteServer& server;
    const httplib::Request& request;
    httplib::Response& response;
    const json& body;
};

// The clock and the fault rules are read outside the access callback. Users are listed by id only,
// so no password appears in the answer.
void showState(Context& c) {
    SiteState& state = c.server.state();
    json out{{"ok", true},
             {"now", state.clock().now()},
             {"clockOffsetMicros", state.clock().offset().count()},
             {"connections", c.server.connectionsAccepted()},
             {"faults", json::array()}};
    state.access([&](const SiteData& data) {
        out["auctions"] = data.auctions.size();
        json users = json::array();
        for (const auto& [id, user] : data.users) users.push_back(id);
        out["users"] = users;
        out["sessions"] = data.sessions.size();
        out["bids"] = data.bids.size();
        out["reports"] = data.reports.size();
        out["latestVersion"] = data.latestVersion;
    });
    for (const auto& rule : c.server.faults().rules()) out["faults"].push_back(faultToJson(rule));
    answer(c.response, out);
}

void listAuctions(Context& c) {
    const WallMicros now = c.server.state().clock().now();
    // With an id this gives the one auction or a 404; without one it gives every auction. GET
    // "auction" and GET "auctions" both arrive here, so the answer's key follows the id, not the
    // path.
    const std::string id = c.request.has_param("id") ? c.request.get_param_value("id") : "";
    json out = json::array();
    bool found = false;
    c.server.state().access([&](const SiteData& data) {
        if (!id.empty()) {
            if (const Auction* a = data.findAuction(id)) {
                out = auctionToJson(*a, now);
                found = true;
            }
            return;
        }
        for (const auto& [key, auction] : data.auctions) out.push_back(auctionToJson(auction, now));
    });
    // found is set inside the callback, and the refusal waits until the callback has returned.
    if (!id.empty() && !found) return refuse(c.response, "no auction " + id, 404);
    answer(c.response, json{{"ok", true}, {id.empty() ? "auctions" : "auction", out}});
}

void putAuction(Context& c) {
    if (!c.body.is_object() || !c.body.contains("id") || !c.body["id"].is_string())
        return refuse(c.response, "an auction needs an \"id\"");
    const std::string id = c.body["id"].get<std::string>();
    if (!isAuctionId(id))
        return refuse(c.response, "\"id\" must be 1 to 14 letters, digits, \"-\" or \"_\"");
    const WallMicros now = c.server.state().clock().now();
    std::string error;
    json shown;
    bool created = false;
    // The auction is built on a copy: the stored one, or a new one ending an hour after the site's
    // now. It is stored only after auctionFromJson accepts the body, so a refused body leaves the
    // stored auctions unchanged.
    bool ok = c.server.state().access([&](SiteData& data) {
        Auction auction;
        if (const Auction* existing = data.findAuction(id)) {
            auction = *existing;
        } else {
            created = true;
            auction.id = id;
            auction.endTime = now + 3600 * kMicrosPerSecond;
        }
        if (!auctionFromJson(c.body, now, auction, error)) return false;
        shown = auctionToJson(auction, now);
        data.auctions[id] = std::move(auction);
        return true;
    });
    if (!ok) return refuse(c.response, error);
    c.server.notifyChanged();
    answer(c.response, json{{"ok", true}, {"created", created}, {"auction", shown}});
}

void removeAuction(Context& c) {
    if (!c.body.is_object() || !c.body.contains("id") || !c.body["id"].is_string())
        return refuse(c.response, "name the auction with \"id\"");
    const std::string id = c.body["id"].get<std::string>();
    // erase returns how many entries went, so an unknown id ends as a 404 without touching
    // anything.
    const bool erased =
        c.server.state().access([&](SiteData& data) { return data.auctions.erase(id) > 0; });
    if (!erased) return refuse(c.response, "no auction " + id, 404);
    c.server.notifyChanged();
    answer(c.response, json{{"ok", true}});
}

void putSeller(Context& c) {
    if (!c.body.is_object() || !c.body.contains("id") || !c.body["id"].is_string())
        return refuse(c.response, "a seller needs an \"id\"");
    const std::string id = c.body["id"].get<std::string>();
    std::string error;
    json shown;
    // The seller starts as a copy of the stored one when the id exists. The result is stored under
    // the id left in the seller after sellerFromJson, not directly under the body's id.
    bool ok = c.server.state().access([&](SiteData& data) {
        Seller seller;
        if (const Seller* existing = data.findSeller(id)) seller = *existing;
        if (!sellerFromJson(c.body, seller, error)) return false;
        shown = sellerToJson(seller);
        data.sellers[seller.id] = std::move(seller);
        return true;
    });
    if (!ok) return refuse(c.response, error);
    c.server.notifyChanged();
    answer(c.response, json{{"ok", true}, {"seller", shown}});
}

void listSellers(Context& c) {
    json out = json::array();
    c.server.state().access([&](const SiteData& data) {
        for (const auto& [id, seller] : data.sellers) out.push_back(sellerToJson(seller));
    });
    answer(c.response, json{{"ok", true}, {"sellers", out}});
}

// Passwords go in and never come out: not in answers, not in logs.
void putUser(Context& c) {
    if (!c.body.is_object() || !c.body.contains("id") || !c.body["id"].is_string())
        return refuse(c.response, "a user needs an \"id\"");
    const std::string id = c.body["id"].get<std::string>();
    if (!isMemberId(id))
        return refuse(c.response, "\"id\" must be 1 to 32 letters, digits, \".\", \"-\" or \"_\"");
    // Only a JSON true removes the user. Any other "remove" value, or none, means create or
    // replace, and that needs a password.
    const bool remove = c.body.contains("remove") && c.body["remove"] == true;
    std::string password;
    if (!remove) {
        if (!c.body.contains("password") || !c.body["password"].is_string() ||
            c.body["password"].get_ref<const std::string&>().empty() ||
            c.body["password"].get_ref<const std::string&>().size() > 256)
            return refuse(c.response, "a user needs a \"password\" of 1 to 256 bytes");
        password = c.body["password"].get<std::string>();
    }
    c.server.state().access([&](SiteData& data) {
        // Removing also drops that user's sessions. Removing an unknown id still answers ok.
        if (remove) {
            data.users.erase(id);
            std::erase_if(data.sessions, [&](const auto& s) { return s.second.userId == id; });
            return;
        }
        // Setting a user replaces any stored password, but try_emplace leaves an existing watch
        // list as it was.
        data.users[id] = User{id, std::move(password)};
        data.watchLists.try_emplace(id);
    });
    c.server.notifyChanged();
    answer(c.response, json{{"ok", true}, {"id", id}});
}

void listUsers(Context& c) {
    json out = json::array();
    c.server.state().access([&](const SiteData& data) {
        for (const auto& [id, user] : data.users) {
            std::size_t sessions = 0;
            // Sessions are counted by scanning every session once for each user.
            for (const auto& [token, session] : data.sessions) sessions += session.userId == id;
            auto watch = data.watchLists.find(id);
            out.push_back(
                json{{"id", id},
                     {"sessions", sessions},
                     {"watchList", watch == data.watchLists.end() ? std::vector<std::string>{}
                                                                  : watch->second}});
        }
    });
    answer(c.response, json{{"ok", true}, {"users", out}});
}

void listBids(Context& c) {
    const std::string auction =
        c.request.has_param("auction") ? c.request.get_param_value("auction") : "";
    long long since = 0;
    // "since" must be a whole decimal number of at least 0 with nothing after it. Only bids with a
    // higher sequence are listed, so since=5 starts at sequence 6.
    if (c.request.has_param("since")) {
        const std::string text = c.request.get_param_value("since");
        char* end = nullptr;
        since = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || since < 0)
            return refuse(c.response, "\"since\" must be a sequence number");
    }
    json out = json::array();
    c.server.state().access([&](const SiteData& data) {
        for (const auto& bid : data.bids) {
            // An empty auction filter keeps the bids of every auction.
            if (!auction.empty() && bid.auctionId != auction) continue;
            if (bid.sequence <= static_cast<unsigned long long>(since)) continue;
            out.push_back(bidToJson(bid));
        }
    });
    answer(c.response, json{{"ok", true}, {"bids", out}});
}

void clearBids(Context& c) {
    c.server.state().access([](SiteData& data) { data.bids.clear(); });
    c.server.notifyChanged();
    answer(c.response, json{{"ok", true}});
}

void dropSessions(Context& c) {
    std::size_t dropped = 0;
    c.server.state().access([&](SiteData& data) {
        // The count is taken before clear so that the answer tells how many sessions were dropped.
        dropped = data.sessions.size();
        data.sessions.clear();
    });
    c.server.notifyChanged();
    answer(c.response, json{{"ok", true}, {"dropped", dropped}});
}

void armRefusal(Context& c) {
    if (!c.body.is_object() || !c.body.contains("text") || !c.body["text"].is_string() ||
        c.body["text"].get_ref<const std::string&>().empty() ||
        c.body["text"].get_ref<const std::string&>().size() > 500)
        return refuse(c.response, "give the refusal's \"text\" (1 to 500 bytes)");
    // The stage, when given, must be preview or place. The auction id is stored without checking
    // that such an auction exists. Refusals are appended, and the answer gives how many are now
    // waiting.
    ArmedRefusal refusal;
    refusal.text = c.body["text"].get<std::string>();
    if (c.body.contains("stage")) {
        if (!c.body["stage"].is_string()) return refuse(c.response, "\"stage\" is a text");
        refusal.stage = c.body["stage"].get<std::string>();
        if (refusal.stage != "preview" && refusal.stage != "place")
            return refuse(c.response, "\"stage\" must be preview or place");
    }
    if (c.body.contains("auction")) {
        if (!c.body["auction"].is_string()) return refuse(c.response, "\"auction\" is a text");
        refusal.auctionId = c.body["auction"].get<std::string>();
    }
    std::size_t armed = 0;
    c.server.state().access([&](SiteData& data) {
        data.armedRefusals.push_back(refusal);
        armed = data.armedRefusals.size();
    });
    answer(c.response, json{{"ok", true}, {"armed", armed}});
}

void listReports(Context& c) {
    json out = json::array();
    c.server.state().access([&](const SiteData& data) {
        for (const auto& report : data.reports) out.push_back(reportToJson(report));
    });
    answer(c.response, json{{"ok", true}, {"reports", out}});
}

void addFault(Context& c) {
    if (!c.body.is_object()) return refuse(c.response, "a fault is an object");
    FaultRule rule;
    // A field absent from the body leaves the rule's default. A present field of the wrong type
    // refuses the whole fault.
    auto text = [&](const char* name, std::string& into) {
        if (!c.body.contains(name)) return true;
        if (!c.body[name].is_string()) return false;
        into = c.body[name].get<std::string>();
        return true;
    };
    std::string kind;
    if (!text("path", rule.path) || !text("host", rule.host) || !text("kind", kind))
        return refuse(c.response, "\"path\", \"host\" and \"kind\" are texts");
    // Because path starts out empty, this also refuses a fault that gives no path.
    if (rule.path.empty() || rule.path.front() != '/')
        return refuse(c.response, "\"path\" must start with \"/\"");
    auto parsed = faultKindFromName(kind);
    if (!parsed)
        return refuse(c.response,
                      "\"kind\" must be one of delay, status500, status503, drop, truncate, hang, "
                      "signin");
    rule.kind = *parsed;
    // The range is checked on the long long value before get<int>, so an out-of-range number is
    // refused rather than narrowed.
    auto integer = [&](const char* name, int& into, long long low, long long high) {
        if (!c.body.contains(name)) return true;
        const json& v = c.body[name];
        if (!v.is_number_integer() || v.get<long long>() < low || v.get<long long>() > high)
            return false;
        into = v.get<int>();
        return true;
    };
    if (!integer("delayMs", rule.delayMs, 0, 600000))
        return refuse(c.response, "\"delayMs\" must be 0 to 600000");
    // A count of -1 means every request; 0 is refused.
    if (!integer("count", rule.remaining, -1, INT_MAX) || rule.remaining == 0)
        return refuse(c.response, "\"count\" must be positive, or -1 for every request");
    // Only the delay kind requires a positive delayMs; other kinds check delayMs only against its
    // range.
    if (rule.kind == FaultKind::Delay && rule.delayMs <= 0)
        return refuse(c.response, "a delay needs \"delayMs\"");
    c.server.faults().add(rule);
    answer(c.response, json{{"ok", true}, {"fault", faultToJson(rule)}});
}

void listFaults(Context& c) {
    json out = json::array();
    for (const auto& rule : c.server.faults().rules()) out.push_back(faultToJson(rule));
    answer(c.response, json{{"ok", true}, {"faults", out}});
}

void clearFaults(Context& c) {
    c.server.faults().clear();
    answer(c.response, json{{"ok", true}});
}

// GET only reports the clock. POST first resets it or shifts it, and reset wins when both are
// given.
void clock(Context& c) {
    SiteClock& siteClock = c.server.state().clock();
    if (c.request.method == "POST") {
        if (!c.body.is_object()) return refuse(c.response, "give \"shiftSeconds\" or \"reset\"");
        if (c.body.contains("reset") && c.body["reset"] == true) {
            siteClock.resetShift();
        } else if (c.body.contains("shiftSeconds") && c.body["shiftSeconds"].is_number()) {
            // The shift must lie strictly between -1e9 and 1e9 seconds. It is applied in whole
            // microseconds, so 90.5 seconds becomes 90,500,000.
            const double seconds = c.body["shiftSeconds"].get<double>();
            if (!(seconds > -1e9 && seconds < 1e9))
                return refuse(c.response, "\"shiftSeconds\" is out of range");
            siteClock.shift(std::chrono::microseconds(static_cast<long long>(seconds * 1e6)));
        } else {
            return refuse(c.response, "give \"shiftSeconds\" or \"reset\"");
        }
    }
    answer(
        c.response,
        json{{"ok", true}, {"now", siteClock.now()}, {"offsetMicros", siteClock.offset().count()}});
}

void setVersion(Context& c) {
    // The version may be empty but holds at most 64 bytes. Bytes below space are refused, while
    // bytes of 0x80 and up, as in UTF-8, pass the unsigned comparison.
    if (!c.body.is_object() || !c.body.contains("latestVersion") ||
        !c.body["latestVersion"].is_string() ||
        c.body["latestVersion"].get_ref<const std::string&>().size() > 64)
        return refuse(c.response, "give \"latestVersion\" as a short text (empty for none)");
    const std::string version = c.body["latestVersion"].get<std::string>();
    for (char ch : version)
        if (static_cast<unsigned char>(ch) < ' ')
            return refuse(c.response, "\"latestVersion\" holds a control character");
    c.server.state().access([&](SiteData& data) { data.latestVersion = version; });
    c.server.notifyChanged();
    answer(c.response, json{{"ok", true}});
}

void reset(Context& c) {
    // The server does the whole reset; this only builds the ok answer.
    c.server.reset();
    answer(c.response, json{{"ok", true}});
}

// Routes match on both method and name, so "clock" can map to a GET and a POST entry, and
// "auction" maps to a different function for each method.
struct Command {
    Method method;
    std::string_view name;
    void (*run)(Context&);
};

// handleControl scans this table in order and the first match wins. A name listed for only one
// method answers "unknown command" to the other.
constexpr Command kCommands[] = {
    {Method::Get, "state", showState},
    {Method::Get, "auctions", listAuctions},
    {Method::Get, "auction", listAuctions},
    {Method::Post, "auction", putAuction},
    {Method::Post, "auction/remove", removeAuction},
    {Method::Get, "sellers", listSellers},
    {Method::Post, "seller", putSeller},
    {Method::Get, "users", listUsers},
    {Method::Post, "user", putUser},
    {Method::Get, "bids", listBids},
    {Method::Post, "bids/clear", clearBids},
    {Method::Post, "bids/refuse-next", armRefusal},
    {Method::Post, "sessions/drop", dropSessions},
    {Method::Get, "reports", listReports},
    {Method::Get, "faults", listFaults},
    {Method::Post, "fault", addFault},
    {Method::Post, "faults/clear", clearFaults},
    {Method::Get, "clock", clock},
    {Method::Post, "clock", clock},
    {Method::Post, "version", setVersion},
    {Method::Post, "reset", reset},
};

}  // namespace

// Precondition: request.path begins with kControlPrefix. Cutting off its length leaves the command
// name, so "/_control/bids/clear" gives "bids/clear".
void handleControl(SiteServer& server, Method method, const httplib::Request& request,
                   httplib::Response& response) {
    const std::string_view name = std::string_view(request.path).substr(kControlPrefix.size());
    for (const auto& command : kCommands) {
        if (command.method != method || command.name != name) continue;
        json body = json::object();
        // Only a non-empty POST body is parsed. GET requests and empty bodies leave an empty
        // object, which commands needing fields refuse. With exceptions off, parse marks bad JSON
        // as discarded instead of throwing.
        if (method == Method::Post && !request.body.empty()) {
            body = json::parse(request.body, nullptr, false);
            if (body.is_discarded()) return refuse(response, "the body is not valid JSON");
        }
        Context context{server, request, response, body};
        command.run(context);
        return;
    }
    // Reached when no entry matched both the method and the name.
    refuse(response, "unknown command: " + std::string(name), 404);
}

}  // namespace sorvikan::sim

/*
 * Reads and writes the site's JSON: the catalogue that fills SiteData at start, and the records
 * for auctions, sellers, reports and bids. Most readers copy their target and fill the copy member
 * by member through Reader. Reader stops at the first wrong type or range and writes one error
 * naming the member. The readers then check ids and names against fixed tables and assign back
 * only on success, so a failed read leaves the target untouched. Times arrive as offsets from now
 * or as absolute seconds and are kept in microseconds; the writers turn them back into whole
 * seconds.
 */
#include "sim/site_json.h"

#include <algorithm>
#include <array>
#include <climits>
#include <utility>

#include "core/atomic_file.h"
#include "sorvikan/version.h"

namespace sorvikan::sim {

using nlohmann::json;

namespace {

// Empty ids and ids over maxLength are refused before the characters are checked. Only ASCII
// letters, digits, "-" and "_" pass, plus "." when allowDot is set.
bool idChars(std::string_view id, std::size_t maxLength, bool allowDot) {
    if (id.empty() || id.size() > maxLength) return false;
    return std::all_of(id.begin(), id.end(), [&](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || (allowDot && c == '.');
    });
}

// Reads one optional member; a member of the wrong type is an error naming it.
class Reader {
public:
    // Errors are written through the held reference to the caller's string, so a Reader must not
    // outlive it. The context starts every message, as in: auction 7: "title" is too long.
    Reader(const json& object, std::string& error, std::string context)
        : m_object(object), m_error(error), m_context(std::move(context)) {}

    bool ok() const { return m_ok; }
    bool has(const char* name) const { return m_object.contains(name); }

    // An absent member keeps the value already in into. After the first failure every call does
    // nothing, so a run of calls can be checked once with ok().
    void text(const char* name, std::string& into, std::size_t maxBytes = 4096) {
        if (!m_ok || !has(name)) return;
        const json& v = m_object[name];
        if (!v.is_string()) return fail(name, "must be a text");
        const auto& s = v.get_ref<const std::string&>();
        if (s.size() > maxBytes) return fail(name, "is too long");
        into = s;
    }
    void integer(const char* name, int& into, long long low = 0, long long high = INT_MAX) {
        long long value = 0;
        if (!readInteger(name, value, low, high)) return;
        into = static_cast<int>(value);
    }
    // Returns false both when the member is absent and when it fails. Callers that try
    // alternatives look at ok() to tell the two apart.
    bool readInteger(const char* name, long long& into, long long low, long long high) {
        if (!m_ok || !has(name)) return false;
        const json& v = m_object[name];
        if (!v.is_number_integer()) {
            fail(name, "must be a whole number");
            return false;
        }
        // An unsigned value above LLONG_MAX is clamped to LLONG_MAX. It then fails every range
        // except one that reaches LLONG_MAX, where it is taken as LLONG_MAX.
        long long value = v.is_number_unsigned() && v.get<unsigned long long>() > LLONG_MAX
                              ? LLONG_MAX
                              : v.get<long long>();
        if (value < low || value > high) {
            fail(name, "is out of range");
            return false;
        }
        into = value;
        return true;
    }
    void flag(const char* name, bool& into) {
        if (!m_ok || !has(name)) return;
        const json& v = m_object[name];
        if (!v.is_boolean()) return fail(name, "must be true or false");
        into = v.get<bool>();
    }
    // into is replaced only when every item is a text of at most 65536 bytes. A bad item leaves
    // into as it was.
    void texts(const char* name, std::vector<std::string>& into, std::size_t maxItems = 64) {
        if (!m_ok || !has(name)) return;
        const json& v = m_object[name];
        if (!v.is_array() || v.size() > maxItems)
            return fail(name, "must be a short list of texts");
        std::vector<std::string> out;
        for (const auto& item : v) {
            if (!item.is_string() || item.get_ref<const std::string&>().size() > 65536)
                return fail(name, "must be a list of texts");
            out.push_back(item.get<std::string>());
        }
        into = std::move(out);
    }
    void fail(const char* name, const char* what) {
        // Only the first failure reaches the message.
        if (!m_ok) return;
        m_ok = false;
        m_error = m_context + ": \"" + name + "\" " + what;
    }

private:
    const json& m_object;
    std::string& m_error;
    std::string m_context;
    bool m_ok = true;
};

// Payment names map to bits of paymentMethods. auctionToJson writes them in this table's order.
constexpr std::array<std::pair<unsigned, std::string_view>, 4> kPayments{{
    {kPayEBank, "ebank"},
    {kPayJapanNet, "japannet"},
    {kPayMizuho, "mizuho"},
    {kPayMufg, "mufg"},
}};

constexpr std::array<std::pair<DescriptionAnchor, std::string_view>, 3> kAnchors{{
    {DescriptionAnchor::TradeNavi, "navi"},
    {DescriptionAnchor::ContactBoard, "board"},
    {DescriptionAnchor::SellerQuestions, "questions"},
}};

constexpr std::array<std::pair<BidLogEntry::Kind, std::string_view>, 6> kLogKinds{{
    {BidLogEntry::Kind::Start, "start"},
    {BidLogEntry::Kind::Bid, "bid"},
    {BidLogEntry::Kind::AutoBid, "auto"},
    {BidLogEntry::Kind::BuyNow, "buynow"},
    {BidLogEntry::Kind::Cancel, "cancel"},
    {BidLogEntry::Kind::Other, "other"},
}};

// Whole seconds around now that a catalogue may name: about thirty years either way.
constexpr long long kMaxOffsetSeconds = 1'000'000'000LL;

bool picturePathOk(std::string_view picture) {
    if (picture.empty() || picture.size() > 512) return false;
    for (char c : picture)
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '<' || c == '>' || c == '\\')
            return false;
    return picture.starts_with('/') || picture.starts_with("http://");
}

bool logFromJson(const json& list, WallMicros now, std::vector<BidLogEntry>& into,
                 std::string& error) {
    if (!list.is_array() || list.size() > 10000) {
        error = "auction: \"log\" must be a list";
        return false;
    }
    std::vector<BidLogEntry> out;
    for (const auto& item : list) {
        if (!item.is_object()) {
            error = "auction: every \"log\" entry must be an object";
            return false;
        }
        Reader r(item, error, "log entry");
        BidLogEntry entry;
        long long seconds = 0;
        // secondsAgo wins over time, and an entry with neither is stamped now. A bad secondsAgo
        // fails r, so the later reads do nothing and the bad value is reported rather than
        // replaced.
        if (r.readInteger("secondsAgo", seconds, 0, kMaxOffsetSeconds))
            entry.time = now - seconds * kMicrosPerSecond;
        else if (r.readInteger("time", seconds, 0, LLONG_MAX / kMicrosPerSecond))
            entry.time = seconds * kMicrosPerSecond;
        else if (r.ok())
            entry.time = now;
        // The kind defaults to bid. It is checked against kLogKinds only after every member has
        // been read, so a type error is reported before an unknown kind.
        std::string kind = "bid";
        r.text("kind", kind, 16);
        r.text("bidder", entry.bidder, 64);
        r.integer("amount", entry.amount);
        r.text("text", entry.text, 256);
        if (!r.ok()) return false;
        auto k = std::find_if(kLogKinds.begin(), kLogKinds.end(),
                              [&](const auto& p) { return p.second == kind; });
        if (k == kLogKinds.end()) {
            error = "log entry: unknown \"kind\" " + kind;
            return false;
        }
        entry.kind = k->first;
        out.push_back(std::move(entry));
    }
    // The auction's log is replaced only when every entry was read.
    into = std::move(out);
    return true;
}

}  // namespace

// Auction ids are 1 to 14 characters with no dot; member ids are 1 to 32 characters and may
// contain a dot.
bool isAuctionId(std::string_view id) {
    return idChars(id, 14, false);
}
bool isMemberId(std::string_view id) {
    return idChars(id, 32, true);
}

bool auctionFromJson(const json& object, WallMicros now, Auction& auction, std::string& error) {
    if (!object.is_object()) {
        error = "auction: must be an object";
        return false;
    }
    // Reads onto a copy of the given auction, so absent members keep its values. The error context
    // uses the id the auction already has, or "?" for a new one, because the id member is read
    // afterwards.
    Auction a = auction;
    Reader r(object, error, "auction " + (a.id.empty() ? std::string("?") : a.id));
    r.text("id", a.id, 14);
    r.text("title", a.title, 1024);
    r.text("category1", a.category1, 256);
    r.text("category2", a.category2, 256);
    r.text("seller", a.sellerId, 32);
    r.integer("startPrice", a.startPrice);
    r.integer("currentPrice", a.currentPrice);
    r.integer("buyNowPrice", a.buyNowPrice);
    r.integer("reservePrice", a.reservePrice);
    r.integer("quantity", a.quantity, 1, 100000);
    r.integer("bidCount", a.bidCount, 0, 1000000);
    r.text("highestBidder", a.highestBidder, 32);
    r.text("region", a.region, 128);
    long long seconds = 0;
    // endsInSeconds may be negative for an auction that has already ended: -3600 ends one hour
    // before now. The upper bound on endTime keeps seconds times kMicrosPerSecond inside long
    // long.
    if (r.readInteger("endsInSeconds", seconds, -kMaxOffsetSeconds, kMaxOffsetSeconds))
        a.endTime = now + seconds * kMicrosPerSecond;
    else if (r.readInteger("endTime", seconds, 0, LLONG_MAX / kMicrosPerSecond))
        a.endTime = seconds * kMicrosPerSecond;
    r.flag("autoExtension", a.autoExtension);
    r.flag("deleted", a.deleted);
    r.flag("closedEarly", a.closedEarly);
    std::vector<std::string> payments;
    // has() is checked separately because payments stays empty both when the member is absent and
    // when it is []. Only a given list, even an empty one, resets paymentMethods.
    bool paymentsGiven = r.has("payment");
    r.texts("payment", payments, 8);
    std::string anchor;
    r.text("descriptionAnchor", anchor, 16);
    r.texts("description", a.description, 256);
    r.texts("pictures", a.pictures, 16);
    r.integer("server", a.serverNumber, 0, 999999);
    if (!r.ok()) return false;

    if (!isAuctionId(a.id)) {
        error = "auction: \"id\" must be 1 to 14 letters, digits, \"-\" or \"_\"";
        return false;
    }
    // An empty seller or highest bidder is allowed; a given one must be a valid member id.
    if (!a.sellerId.empty() && !isMemberId(a.sellerId)) {
        error = "auction " + a.id + ": \"seller\" is not a valid id";
        return false;
    }
    if (!a.highestBidder.empty() && !isMemberId(a.highestBidder)) {
        error = "auction " + a.id + ": \"highestBidder\" is not a valid id";
        return false;
    }
    // Each name sets its bit. An unknown name fails the read, and a repeated name just sets the
    // same bit again.
    if (paymentsGiven) {
        a.paymentMethods = 0;
        for (const auto& name : payments) {
            auto p = std::find_if(kPayments.begin(), kPayments.end(),
                                  [&](const auto& e) { return e.second == name; });
            if (p == kPayments.end()) {
                error = "auction " + a.id + ": unknown payment \"" + name + "\"";
                return false;
            }
            a.paymentMethods |= p->first;
        }
    }
    // An empty anchor leaves the auction's anchor as it was.
    if (!anchor.empty()) {
        auto p = std::find_if(kAnchors.begin(), kAnchors.end(),
                              [&](const auto& e) { return e.second == anchor; });
        if (p == kAnchors.end()) {
            error = "auction " + a.id + ": unknown \"descriptionAnchor\" " + anchor;
            return false;
        }
        a.descriptionAnchor = p->first;
    }
    for (const auto& picture : a.pictures) {
        if (!picturePathOk(picture)) {
            error = "auction " + a.id + ": a picture must be a path or an http address";
            return false;
        }
    }
    // maxBids is read here rather than through Reader. Its keys must be member ids and its values
    // whole numbers from 0 to INT_MAX, and a given map replaces the old one whole.
    if (object.contains("maxBids")) {
        const json& bids = object["maxBids"];
        if (!bids.is_object() || bids.size() > 10000) {
            error = "auction " + a.id + ": \"maxBids\" must map bidders to amounts";
            return false;
        }
        std::map<std::string, int> out;
        for (const auto& [bidder, amount] : bids.items()) {
            if (!isMemberId(bidder) || !amount.is_number_integer() || amount.get<long long>() < 0 ||
                amount.get<long long>() > INT_MAX) {
                error = "auction " + a.id + ": \"maxBids\" must map bidders to amounts";
                return false;
            }
            out[bidder] = amount.get<int>();
        }
        a.maxBids = std::move(out);
    }
    // The log error is prefixed with the auction id, as in: auction 7: log entry: unknown "kind"
    // x.
    if (object.contains("log") && !logFromJson(object["log"], now, a.log, error)) {
        error = "auction " + a.id + ": " + error;
        return false;
    }
    // Only at this point does the caller's auction change.
    auction = std::move(a);
    return true;
}

// secondsLeft, ended and winner are derived for readers of the output, and auctionFromJson ignores
// them. endTime is written in whole seconds, so reading it back drops any fraction. secondsLeft is
// negative once the end has passed.
json auctionToJson(const Auction& a, WallMicros now) {
    json payments = json::array();
    for (const auto& [bit, name] : kPayments)
        if (a.paymentMethods & bit) payments.push_back(name);
    std::string anchor;
    // An anchor value missing from kAnchors is written as an empty text. auctionFromJson reads
    // that back as leaving the anchor unchanged.
    for (const auto& [value, name] : kAnchors)
        if (value == a.descriptionAnchor) anchor = name;
    json log = json::array();
    for (const auto& entry : a.log) {
        std::string kind;
        for (const auto& [value, name] : kLogKinds)
            if (value == entry.kind) kind = name;
        // Log times are written as absolute seconds under "time", the form logFromJson reads when
        // secondsAgo is absent.
        json e = {{"time", entry.time / kMicrosPerSecond},
                  {"kind", kind},
                  {"bidder", entry.bidder},
                  {"amount", entry.amount}};
        if (!entry.text.empty()) e["text"] = entry.text;
        log.push_back(std::move(e));
    }
    json maxBids = json::object();
    for (const auto& [bidder, amount] : a.maxBids) maxBids[bidder] = amount;
    return json{
        {"id", a.id},
        {"title", a.title},
        {"category1", a.category1},
        {"category2", a.category2},
        {"seller", a.sellerId},
        {"startPrice", a.startPrice},
        {"currentPrice", a.currentPrice},
        {"buyNowPrice", a.buyNowPrice},
        {"reservePrice", a.reservePrice},
        {"quantity", a.quantity},
        {"bidCount", a.bidCount},
        {"highestBidder", a.highestBidder},
        {"region", a.region},
        {"endTime", a.endTime / kMicrosPerSecond},
        {"secondsLeft", (a.endTime - now) / kMicrosPerSecond},
        {"ended", a.endedAt(now)},
        {"winner", a.endedAt(now) ? a.winner() : std::string()},
        {"autoExtension", a.autoExtension},
        {"deleted", a.deleted},
        {"closedEarly", a.closedEarly},
        {"payment", payments},
        {"descriptionAnchor", anchor},
        {"description", a.description},
        {"pictures", a.pictures},
        {"server", a.serverNumber},
        {"maxBids", maxBids},
        {"log", log},
    };
}

bool sellerFromJson(const json& object, Seller& seller, std::string& error) {
    if (!object.is_object()) {
        error = "seller: must be an object";
        return false;
    }
    // The same copy-then-assign pattern as auctionFromJson. rating may be negative down to INT_MIN
    // + 1, while the good and bad counts must be 0 or more.
    Seller s = seller;
    Reader r(object, error, "seller " + (s.id.empty() ? std::string("?") : s.id));
    r.text("id", s.id, 32);
    r.integer("rating", s.rating, INT_MIN + 1, INT_MAX);
    r.integer("good", s.goodRatings);
    r.integer("bad", s.badRatings);
    r.flag("new", s.isNew);
    r.flag("store", s.isStore);
    r.flag("suspended", s.suspended);
    if (!r.ok()) return false;
    if (!isMemberId(s.id)) {
        error = "seller: \"id\" must be 1 to 32 letters, digits, \".\", \"-\" or \"_\"";
        return false;
    }
    seller = std::move(s);
    return true;
}

json sellerToJson(const Seller& s) {
    return json{
        {"id", s.id},     {"rating", s.rating}, {"good", s.goodRatings},   {"bad", s.badRatings},
        {"new", s.isNew}, {"store", s.isStore}, {"suspended", s.suspended}};
}

json reportToJson(const ViolationReport& r) {
    return json{{"sequence", r.sequence}, {"auction", r.auctionId},
                {"user", r.userId},       {"category", r.category},
                {"reason", r.reason},     {"arrivalWallMicros", r.arrivalWall}};
}

json bidToJson(const RecordedBid& b) {
    return json{{"sequence", b.sequence},
                {"auction", b.auctionId},
                {"user", b.userId},
                {"amount", b.amount},
                {"quantity", b.quantity},
                {"bidType", b.bidType},
                {"stage", b.stage},
                {"accepted", b.accepted},
                {"outcome", b.outcome},
                {"arrivalWallMicros", b.arrivalWall},
                {"arrivalMonoMicros", b.arrivalMono}};
}

bool bidFromJson(const json& object, RecordedBid& bid, std::string& error) {
    if (!object.is_object()) {
        error = "bid: must be an object";
        return false;
    }
    // Unlike the other readers, this one starts from a default RecordedBid. Members absent from
    // the JSON take defaults rather than the old values in bid.
    RecordedBid b;
    Reader r(object, error, "bid");
    long long number = 0;
    if (r.readInteger("sequence", number, 0, LLONG_MAX))
        b.sequence = static_cast<std::uint64_t>(number);
    r.text("auction", b.auctionId, 14);
    r.text("user", b.userId, 32);
    r.integer("amount", b.amount);
    r.integer("quantity", b.quantity, 0, 100000);
    r.text("bidType", b.bidType, 64);
    r.text("stage", b.stage, 32);
    r.flag("accepted", b.accepted);
    r.text("outcome", b.outcome, 64);
    // The arrival times accept any long long, negative values included.
    if (r.readInteger("arrivalWallMicros", number, LLONG_MIN, LLONG_MAX)) b.arrivalWall = number;
    if (r.readInteger("arrivalMonoMicros", number, LLONG_MIN, LLONG_MAX)) b.arrivalMono = number;
    if (!r.ok()) return false;
    bid = std::move(b);
    return true;
}

bool catalogueFromJson(const json& object, WallMicros now, SiteData& data, std::string& error) {
    if (!object.is_object()) {
        error = "the catalogue must be a JSON object";
        return false;
    }
    // Builds a fresh SiteData. After a successful load, sellers, users and auctions missing from
    // the catalogue are gone; after a failed load, data is untouched.
    SiteData out;
    // Without a word from the catalogue the product server names the running release.
    out.latestVersion = kVersion;
    Reader r(object, error, "catalogue");
    r.text("latestVersion", out.latestVersion, 64);
    if (!r.ok()) return false;
    // The lambda returns the member even when it is not a list, after setting error; the caller's
    // is_array check then returns false with that message. A missing member gives nullptr, and
    // that list is skipped.
    auto list = [&](const char* name) -> const json* {
        if (!object.contains(name)) return nullptr;
        const json& v = object[name];
        if (!v.is_array()) {
            error = std::string("catalogue: \"") + name + "\" must be a list";
            return &v;
        }
        return &v;
    };
    if (const json* sellers = list("sellers")) {
        if (!sellers->is_array()) return false;
        for (const auto& item : *sellers) {
            Seller seller;
            if (!sellerFromJson(item, seller, error)) return false;
            // A seller id given twice keeps the later record, and so does a repeated user id. A
            // repeated auction id fails the whole load.
            out.sellers[seller.id] = std::move(seller);
        }
    }
    if (const json* users = list("users")) {
        if (!users->is_array()) return false;
        for (const auto& item : *users) {
            User user;
            if (!item.is_object()) {
                error = "user: must be an object";
                return false;
            }
            Reader u(item, error, "user");
            u.text("id", user.id, 32);
            u.text("password", user.password, 256);
            if (!u.ok()) return false;
            if (!isMemberId(user.id)) {
                error = "user: \"id\" must be 1 to 32 letters, digits, \".\", \"-\" or \"_\"";
                return false;
            }
            out.users[user.id] = std::move(user);
        }
    }
    if (const json* auctions = list("auctions")) {
        if (!auctions->is_array()) return false;
        for (const auto& item : *auctions) {
            Auction auction;
            if (!auctionFromJson(item, now, auction, error)) return false;
            if (out.auctions.contains(auction.id)) {
                error = "auction " + auction.id + " appears twice";
                return false;
            }
            std::string id = auction.id;
            out.auctions.emplace(std::move(id), std::move(auction));
        }
    }
    data = std::move(out);
    return true;
}

bool loadCatalogueFile(const std::string& path, WallMicros now, SiteData& data,
                       std::string& error) {
    std::string text;
    if (!core::readWholeFile(path, text, error)) return false;
    // Parsing with exceptions off gives a discarded value for any syntax error, an empty file
    // included.
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        error = path + ": not a valid JSON file";
        return false;
    }
    if (!catalogueFromJson(parsed, now, data, error)) {
        // The path goes in front of catalogueFromJson's error, as in: cat.json: auction 7 appears
        // twice.
        error = path + ": " + error;
        return false;
    }
    return true;
}

}  // namespace sorvikan::sim

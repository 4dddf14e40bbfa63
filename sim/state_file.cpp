/*
 * Turns the site's changing data into a JSON document and back, and keeps it in a file.
 * stateToJson and render produce the text. stateFromJson checks the whole document into a scratch
 * SiteData and copies it into the caller's data only after every check has passed; loadStateFile
 * reads and parses the file before calling it. StateFileWriter renders the state every half second
 * on its own thread and writes through AtomicFile only when the text differs from the last text it
 * wrote. Other threads may also call flush, and stop ends the thread and then flushes once more.
 */
#include "sim/state_file.h"

#include <cstdio>

#include "core/atomic_file.h"
#include "sim/site_json.h"

namespace sorvikan::sim {

using nlohmann::json;

namespace {

// Every file carries this number, and stateFromJson refuses any file whose "format" is different.
constexpr int kFormat = 1;

// Writes with one space of indent, leaves non-ASCII as is, and replaces invalid UTF-8 instead of
// throwing. nlohmann's default json keeps object keys sorted, so key order never varies between
// renders; flush depends on that when it compares texts.
std::string render(const SiteData& data) {
    return stateToJson(data).dump(1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace

json stateToJson(const SiteData& data) {
    json auctions = json::array();
    for (const auto& [id, auction] : data.auctions) {
        json a = auctionToJson(auction, 0);
        // Only what a reload needs; the rest follows from the clock.
        a.erase("secondsLeft");
        a.erase("ended");
        a.erase("winner");
        auctions.push_back(std::move(a));
    }
    json sellers = json::array();
    for (const auto& [id, seller] : data.sellers) sellers.push_back(sellerToJson(seller));
    json watch = json::object();
    for (const auto& [user, ids] : data.watchLists) watch[user] = ids;
    json bids = json::array();
    for (const auto& bid : data.bids) bids.push_back(bidToJson(bid));
    return json{{"format", kFormat},
                {"latestVersion", data.latestVersion},
                {"auctions", auctions},
                {"sellers", sellers},
                {"watchLists", watch},
                {"bids", bids},
                {"nextBidSequence", data.nextBidSequence}};
}

bool stateFromJson(const json& object, WallMicros now, SiteData& data, std::string& error) {
    // contains is checked before operator[] reads the key. A format given as a string or as
    // another number fails.
    if (!object.is_object() || !object.contains("format") || object["format"] != kFormat) {
        error = "not a state file of this version";
        return false;
    }
    // Everything is parsed into read first. The caller's data is touched only in the last steps,
    // so any failure returns with it unchanged.
    SiteData read;
    // catalogueFromJson gets a document holding only those of the auctions, sellers and version
    // keys that are present, and fills read from them.
    json catalogue = json::object();
    for (const char* key : {"auctions", "sellers", "latestVersion"})
        if (object.contains(key)) catalogue[key] = object[key];
    if (!catalogueFromJson(catalogue, now, read, error)) return false;
    if (object.contains("watchLists")) {
        const json& watch = object["watchLists"];
        if (!watch.is_object()) {
            error = "\"watchLists\" must map users to auction ids";
            return false;
        }
        // Each user key must pass isMemberId and map to an array of strings that pass isAuctionId.
        // One bad entry fails the whole load.
        for (const auto& [user, ids] : watch.items()) {
            if (!isMemberId(user) || !ids.is_array()) {
                error = "\"watchLists\" must map users to auction ids";
                return false;
            }
            std::vector<std::string> list;
            for (const auto& id : ids) {
                if (!id.is_string() || !isAuctionId(id.get_ref<const std::string&>())) {
                    error = "\"watchLists\" holds an invalid auction id";
                    return false;
                }
                list.push_back(id.get<std::string>());
            }
            read.watchLists[user] = std::move(list);
        }
    }
    if (object.contains("bids")) {
        if (!object["bids"].is_array()) {
            error = "\"bids\" must be a list";
            return false;
        }
        for (const auto& item : object["bids"]) {
            RecordedBid bid;
            if (!bidFromJson(item, bid, error)) return false;
            read.bids.push_back(std::move(bid));
        }
    }
    // The next sequence is at least 1, above every recorded bid, and at least any saved unsigned
    // nextBidSequence. For example, bids 3 and 7 give 8 with a saved 5, and 12 with a saved 12. A
    // saved value of another type is ignored.
    std::uint64_t next = 1;
    for (const auto& bid : read.bids) next = std::max(next, bid.sequence + 1);
    if (object.contains("nextBidSequence") && object["nextBidSequence"].is_number_unsigned())
        next = std::max(next, object["nextBidSequence"].get<std::uint64_t>());

    // Auctions, sellers and bids are replaced outright, but watch lists are merged per user: users
    // in the file get its list, and other users keep theirs. The version is replaced only when the
    // file names one.
    data.auctions = std::move(read.auctions);
    data.sellers = std::move(read.sellers);
    for (auto& [user, list] : read.watchLists) data.watchLists[user] = std::move(list);
    data.bids = std::move(read.bids);
    data.nextBidSequence = next;
    if (object.contains("latestVersion")) data.latestVersion = read.latestVersion;
    return true;
}

bool loadStateFile(const std::filesystem::path& path, WallMicros now, SiteData& data,
                   std::string& error) {
    std::error_code ec;
    // exists with an error code returns false when it cannot tell. Such a path is treated like a
    // missing file and leaves data as it was.
    if (!std::filesystem::exists(path, ec)) return true;
    std::string text;
    if (!core::readWholeFile(path, text, error)) return false;
    // With exceptions off, bad JSON comes back as a discarded value instead of throwing.
    json parsed = json::parse(text, nullptr, false);
    if (parsed.is_discarded()) {
        error = path.string() + ": not a valid JSON file";
        return false;
    }
    SiteData copy = data;
    if (!stateFromJson(parsed, now, copy, error)) {
        error = path.string() + ": " + error;
        return false;
    }
    data = std::move(copy);
    return true;
}

bool saveStateFile(const std::filesystem::path& path, const SiteData& data, std::string& error) {
    core::AtomicFile file(path);
    if (!file.open() || !file.write(render(data)) || !file.commit()) {
        error = file.error();
        return false;
    }
    return true;
}

StateFileWriter::StateFileWriter(SiteState& state, std::filesystem::path path)
    : m_state(state), m_path(std::move(path)) {
    // The starting state counts as already written, so the file is rewritten only after something
    // changes. Every other member is set before the thread starts.
    m_lastWritten = m_state.access([](const SiteData& data) { return render(data); });
    m_thread = std::thread([this] { run(); });
}

StateFileWriter::~StateFileWriter() {
    stop();
}

bool StateFileWriter::flush(std::string* error) {
    // Serializes the background thread with callers, guarding m_lastWritten and the file.
    std::lock_guard flushLock(m_flushMutex);
    std::string text = m_state.access([](const SiteData& data) { return render(data); });
    if (text == m_lastWritten) return true;
    core::AtomicFile file(m_path);
    if (!file.open() || !file.write(text) || !file.commit()) {
        if (error) *error = file.error();
        return false;
    }
    // m_lastWritten changes only after a committed write, so a failed write is tried again at the
    // next check.
    m_lastWritten = std::move(text);
    return true;
}

void StateFileWriter::stop() {
    {
        std::lock_guard lock(m_mutex);
        // A second call, such as the destructor's after an explicit stop, returns at once without
        // flushing again.
        if (m_stopping) return;
        m_stopping = true;
    }
    m_wake.notify_all();
    // The thread is joined before the final flush, which catches any changes made since the
    // thread's last check.
    if (m_thread.joinable()) m_thread.join();
    std::string error;
    if (!flush(&error))
        std::fprintf(stderr, "sorvikan-site: cannot write the state file: %s\n", error.c_str());
}

void StateFileWriter::run() {
    std::unique_lock lock(m_mutex);
    bool reported = false;
    // The wait returns true once m_stopping is set, which ends the loop. It returns false after
    // 500 ms without a stop, which triggers a check. m_mutex is released during the flush so that
    // stop can take it.
    while (!m_wake.wait_for(lock, std::chrono::milliseconds(500), [this] { return m_stopping; })) {
        lock.unlock();
        std::string error;
        const bool ok = flush(&error);
        // One complaint per failure spell, not one every half second.
        if (!ok && !reported)
            std::fprintf(stderr, "sorvikan-site: cannot write the state file: %s\n", error.c_str());
        // A success clears this, so the next failing spell is reported again.
        reported = !ok;
        lock.lock();
    }
}

}  // namespace sorvikan::sim

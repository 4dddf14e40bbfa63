#pragma once

// Keeps the site's changing state (auctions with their bids, sellers, watch lists, recorded
// bids) in a JSON file between runs. Accounts and their passwords are not written; they come
// from the catalogue and the settings each time.

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "sim/site_state.h"

namespace sorvikan::sim {

nlohmann::json stateToJson(const SiteData& data);
// Replaces the auctions, sellers, watch lists and recorded bids of data with the file's.
bool stateFromJson(const nlohmann::json& json, WallMicros now, SiteData& data, std::string& error);

// A missing file is no error and changes nothing.
bool loadStateFile(const std::filesystem::path& path, WallMicros now, SiteData& data,
                   std::string& error);
// Written atomically: readers see the old file or the whole new one.
bool saveStateFile(const std::filesystem::path& path, const SiteData& data, std::string& error);

// Writes the state file whenever the state differs from what was last written, checking twice
// a second, and once more when it stops.
class StateFileWriter {
public:
    StateFileWriter(SiteState& state, std::filesystem::path path);
    ~StateFileWriter();
    StateFileWriter(const StateFileWriter&) = delete;
    StateFileWriter& operator=(const StateFileWriter&) = delete;

    // Writes now if anything changed; false with error when the write failed.
    bool flush(std::string* error = nullptr);
    void stop();

private:
    void run();

    SiteState& m_state;
    std::filesystem::path m_path;
    std::string m_lastWritten;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::mutex m_flushMutex;
    std::thread m_thread;
};

}  // namespace sorvikan::sim

#pragma once

// The site's data as JSON: the catalogue file, the control interface and the state file all
// speak it. Readers check every value and say what was wrong; they never throw.

#include <nlohmann/json.hpp>
#include <string>

#include "sim/site_state.h"

namespace sorvikan::sim {

// An auction id the site accepts: 1 to 14 letters, digits, "-" or "_" (the program's links take
// no longer ones). Seller and user ids: 1 to 32 of letters, digits, "-", "_" and ".".
bool isAuctionId(std::string_view id);
bool isMemberId(std::string_view id);

// Applies the members present in json to auction; absent members keep their values. An
// "endsInSeconds" member sets the end relative to now, "endTime" as Unix seconds.
bool auctionFromJson(const nlohmann::json& json, WallMicros now, Auction& auction,
                     std::string& error);
// Everything the pages show, plus "ended" and "secondsLeft" relative to now.
nlohmann::json auctionToJson(const Auction& auction, WallMicros now);

bool sellerFromJson(const nlohmann::json& json, Seller& seller, std::string& error);
nlohmann::json sellerToJson(const Seller& seller);

// A violation report; the arrival time as Unix microseconds.
nlohmann::json reportToJson(const ViolationReport& report);

// Times as Unix microseconds; the password never leaves.
nlohmann::json bidToJson(const RecordedBid& bid);
bool bidFromJson(const nlohmann::json& json, RecordedBid& bid, std::string& error);

// A whole catalogue: {"latestVersion", "sellers": [...], "users": [...], "auctions": [...]}.
bool catalogueFromJson(const nlohmann::json& json, WallMicros now, SiteData& data,
                       std::string& error);
// Reads a catalogue file; on failure data is untouched and error says why.
bool loadCatalogueFile(const std::string& path, WallMicros now, SiteData& data, std::string& error);

}  // namespace sorvikan::sim

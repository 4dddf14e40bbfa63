#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/commands.h"
#include "core/velto_doc.h"

namespace sorvikan::cli {

CommandSpec showCommand();

// One auction as show prints it: every stored field by name, the page and picture by size
// and digest.
nlohmann::ordered_json auctionJson(const core::AucItem& auction);

// The document as the JSON text show prints (UTF-8, ending in a line feed).
std::string documentJson(const core::CVeltoDoc& doc, std::uint32_t schema);

}  // namespace sorvikan::cli

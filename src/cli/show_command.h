#pragma once

#include <cstdint>
#include <string>

#include "cli/commands.h"
#include "core/velto_doc.h"

namespace sorvikan::cli {

CommandSpec showCommand();

// The document as the JSON text show prints (UTF-8, ending in a line feed).
std::string documentJson(const core::CVeltoDoc& doc, std::uint32_t schema);

}  // namespace sorvikan::cli

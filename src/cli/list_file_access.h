#pragma once

// Opening and saving list files for the commands: the file's own reader and writer, with the
// password protection keyed in the user's key folder. Failures become CommandErrors carrying
// the program's file texts.

#include <cstdint>
#include <filesystem>

#include "cli/cli_support.h"
#include "core/velto_doc.h"

namespace sorvikan::cli {

// Reads the file into doc; returns the document schema the file was written with. New auctions
// of doc, and read records without a page address, take the item-page host of the settings'
// site.
std::uint32_t loadList(const CliContext& context, const std::filesystem::path& path,
                       core::CVeltoDoc& doc);

// Writes doc atomically; the previous file stays as it was when anything fails.
void saveList(const CliContext& context, const std::filesystem::path& path, core::CVeltoDoc& doc);

}  // namespace sorvikan::cli

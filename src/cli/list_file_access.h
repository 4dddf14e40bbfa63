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

// Writes doc atomically; the previous file stays as it was when anything fails. The caller
// holds the list (its edit lock or its ownership), so temporary files that interrupted saves
// left beside it are removed first.
void saveList(const CliContext& context, const std::filesystem::path& path, core::CVeltoDoc& doc);

// saveList that reports a failure as its text (empty when saved) instead of failing.
std::string trySaveList(const CliContext& context, const std::filesystem::path& path,
                        core::CVeltoDoc& doc);

// The list an editing command changes: read from the file and saved back, or, when the command
// was handed to the list's owner, the owner's document, saved by the owner.
class EditedList {
public:
    explicit EditedList(CliContext& context) : m_context(context) {}
    EditedList(const EditedList&) = delete;
    EditedList& operator=(const EditedList&) = delete;

    core::CVeltoDoc& doc() { return m_context.owned ? m_context.owned->doc : m_doc; }
    bool owned() const { return m_context.owned != nullptr; }
    void load(const std::filesystem::path& path);
    // Saves the change; the owner's failed save is reported and left to its retries, as the
    // change is in the running document and bids with it.
    void save();

private:
    CliContext& m_context;
    core::CVeltoDoc m_doc;
    std::filesystem::path m_path;
};

}  // namespace sorvikan::cli

/*
 * Loads and saves list files for the commands. Each access first builds a key-file protector from
 * the context's key folder, and failed results become CommandErrors. EditedList either reads and
 * saves its own document or, when the context names an owned list, works on the owner's document
 * and asks the owner to save it.
 */
#include "cli/list_file_access.h"

#include "core/atomic_file.h"
#include "core/cp932.h"
#include "core/key_file_secret_protector.h"
#include "core/list_file_reader.h"
#include "core/list_file_writer.h"
#include "core/site_addresses.h"
#include "core/site_config.h"
#include "core/text_table.h"

namespace sorvikan::cli {
namespace {

// An empty key folder stops the command before any file is read or touched.
core::KeyFileSecretProtector protectorFor(const CliContext& context) {
    if (context.keyFolder.empty())
        fail("no folder for the password key: set HOME, or Option/SecretKeyFolder");
    return core::KeyFileSecretProtector(context.keyFolder);
}

[[noreturn]] void failWithResult(const std::filesystem::path& path,
                                 const core::ListFileResult& result) {
    // The message is the path, then the text the result names, then its detail in parentheses when
    // there is one.
    std::string message = path.string() + ": " + core::cp932::toUtf8(core::text(*result.textId));
    if (!result.detail.empty()) message += " (" + result.detail + ")";
    fail(message);
}

}  // namespace

std::uint32_t loadList(const CliContext& context, const std::filesystem::path& path,
                       core::CVeltoDoc& doc) {
    auto protector = protectorFor(context);
    // Auctions added to the list, and records older than the page address field, point at the
    // item pages of the site the settings name.
    doc.setPageUrlPrefix(core::itemPagePrefix(core::loadSiteConfig(context.settings), 0));
    core::ListFileResult result = core::loadListFile(doc, path, &protector);
    if (!result) failWithResult(path, result);
    // The list still opens (the password stays closed and is written back as it was), but the
    // user must learn why it cannot be used.
    if (const std::string refusal = protector.keyFileRefusal(); !refusal.empty())
        context.err << "sorvikan-cli: " << core::cp932::toUtf8(refusal) << '\n';
    return result.schema;
}

void saveList(const CliContext& context, const std::filesystem::path& path, core::CVeltoDoc& doc) {
    auto protector = protectorFor(context);
    // This runs only after the protector exists, so a missing key folder fails before any
    // temporary is removed.
    core::removeStaleTemporaries(path);
    core::ListFileResult result = core::saveListFile(doc, path, protector);
    if (!result) {
        // A key-file refusal explains the failure better than the generic result, so it is
        // reported in its place.
        if (const std::string refusal = protector.keyFileRefusal(); !refusal.empty())
            fail(path.string() + ": " + core::cp932::toUtf8(refusal));
        failWithResult(path, result);
    }
}

std::string trySaveList(const CliContext& context, const std::filesystem::path& path,
                        core::CVeltoDoc& doc) {
    try {
        saveList(context, path, doc);
        return {};
    } catch (const CommandError& e) {
        // Only CommandErrors become text; any other exception still propagates.
        return e.what();
    }
}

void EditedList::load(const std::filesystem::path& path) {
    m_path = path;
    // When owned, nothing is read, because the owner's document already holds the list; the path
    // is still recorded.
    if (!owned()) loadList(m_context, path, m_doc);
}

void EditedList::save() {
    if (!owned()) {
        saveList(m_context, m_path, m_doc);
        return;
    }
    m_context.owned->doc.setModified();
    // An empty error means the owner saved the change.
    std::string error = m_context.owned->save();
    if (!error.empty())
        m_context.err << "sorvikan-cli: the change is in the running list, but saving it failed ("
                      << error << "); the running program keeps trying\n";
}

}  // namespace sorvikan::cli

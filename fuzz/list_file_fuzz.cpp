// Feeds arbitrary bytes to the list file reader. Beyond not crashing, hanging or running out of
// memory, whatever reads must write back and read again to the very same file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/list_file_reader.h"
#include "core/list_file_writer.h"
#include "core/secret_protector.h"
#include "core/velto_doc.h"

namespace {

using namespace sorvikan::core;

// Keeps the password as it is, so that a rewritten file can be compared byte for byte.
class KeepAsIs : public SecretProtector {
public:
    std::optional<std::string> protect(std::string_view plain) override {
        return std::string(plain);
    }
    std::optional<std::string> unprotect(std::string_view) override { return std::nullopt; }
    bool isProtectedForm(std::string_view) const override { return false; }
};

std::string rewrite(const CVeltoDoc& doc) {
    KeepAsIs keep;
    std::string out;
    ArchiveWriter writer(out);
    if (!writeListFile(doc, writer, keep)) std::abort();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeepAsIs keep;
    CVeltoDoc doc;
    ListFileResult first =
        readListFile(doc, std::string_view(reinterpret_cast<const char*>(data), size), &keep);
    if (!first) {
        if (!doc.auctions().empty() || !doc.sellers().empty())
            std::abort();  // a failed load clears
        return 0;
    }
    std::string written = rewrite(doc);
    CVeltoDoc again;
    if (!readListFile(again, written, &keep)) std::abort();
    if (rewrite(again) != written) std::abort();
    return 0;
}

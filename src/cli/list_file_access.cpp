#include "cli/list_file_access.h"

namespace sorvikan::cli {

std::uint32_t loadList(const CliContext&, const std::filesystem::path& path, core::CVeltoDoc&) {
    fail(path.string() + ": list files cannot be read yet");
}

void saveList(const CliContext&, const std::filesystem::path& path, core::CVeltoDoc&) {
    fail(path.string() + ": list files cannot be written yet");
}

}  // namespace sorvikan::cli

#pragma once

// The combined page: the stored pages of several auctions one below the other in one HTML file
// (Shift_JIS, CR LF), with a base element so that the pages' relative links resolve on the site.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/site_config.h"

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::net {
class TempFolder;
}

namespace sorvikan::tools {

// The text between the end of the first "<body" tag and the following "</body" (case ignored);
// "error" when either cannot be found.
std::string combinedBodyPart(std::string_view pageHtml);

std::string combinedPage(const std::vector<const core::AucItem*>& items,
                         const core::SiteConfig& site);

struct CombinedPageFile {
    std::optional<std::filesystem::path> path;
    // When there is no file: the message for the user (CP932).
    std::string message;
};

// Writes the page to a fresh file in the program's private temporary folder; the file stays
// there for the browser. No auction: SelectForComposite; no file: CannotCreateFile.
CombinedPageFile writeCombinedPage(net::TempFolder& folder,
                                   const std::vector<const core::AucItem*>& items,
                                   const core::SiteConfig& site);
// The same in a private folder given by its path, with the caller's name counter (see
// net::makeUniquePageFile); an empty path has no file (CannotCreateFile).
CombinedPageFile writeCombinedPage(const std::filesystem::path& folder, unsigned& counter,
                                   const std::vector<const core::AucItem*>& items,
                                   const core::SiteConfig& site);

}  // namespace sorvikan::tools

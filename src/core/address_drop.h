#pragma once

// What happens to an address the user drops onto the list, or adds from the browser pane: an
// auction address adds that auction; a page of the site that names none (a listing or search
// page) is handed to the import wizard; anything else is refused with its message.

#include <string>
#include <string_view>

#include "core/site_config.h"

namespace sorvikan::core {

class AucItem;
class CVeltoDoc;

struct AddressDropResult {
    enum class Kind { Added, OpenImportWizard, Refused };
    Kind kind = Kind::Refused;
    AucItem* item = nullptr;   // Added: the auction, new or already listed
    std::string startAddress;  // OpenImportWizard: the wizard's start page
    std::string message;       // Refused: the text to show
};

AddressDropResult addAuctionFromAddress(CVeltoDoc& doc, const SiteConfig& site,
                                        std::string_view text, const void* sender = nullptr);

}  // namespace sorvikan::core

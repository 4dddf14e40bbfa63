#pragma once

// What happens to an address the user drops onto the list, or adds from the browser pane: an
// auction address adds that auction; a page of the site that names none (a listing or search
// page) is handed to the import wizard; anything else is refused with its message. Text the
// user pastes or types may hold many addresses and bare auction IDs; each is taken the same way.

#include <string>
#include <string_view>
#include <vector>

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

// An auction ID as the site writes them: up to three ASCII letters, then 6 to 15 digits
// ("x123456789", "1234567890"). Anything else typed bare is not taken for one.
bool isAuctionId(std::string_view text);

// Pasted or typed text, cut at white space (the ideographic space too): auction addresses and
// bare IDs name auctions; site pages that name none are for the import wizard; the rest is
// refused. Each auction and page counts once, in the order given.
struct PastedText {
    std::vector<std::string> auctionIds;
    std::vector<std::string> sitePages;
    std::vector<std::string> refused;
};
PastedText readPastedText(const SiteConfig& site, std::string_view text);

struct PasteResult {
    std::vector<AucItem*> added;  // new to the list
    std::vector<AucItem*> alreadyListed;
    std::vector<std::string> sitePages;  // for the import wizard
    std::vector<std::string> refused;
};
// Adds the auctions the text names (one notification for many; a single one is selected as a
// dropped one is). Nothing is added when the text holds no auction.
PasteResult addAuctionsFromText(CVeltoDoc& doc, const SiteConfig& site, std::string_view text,
                                const void* sender = nullptr);

}  // namespace sorvikan::core

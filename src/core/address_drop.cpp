#include "core/address_drop.h"

#include "core/site_addresses.h"
#include "core/velto_doc.h"

namespace sorvikan::core {

AddressDropResult addAuctionFromAddress(CVeltoDoc& doc, const SiteConfig& site,
                                        std::string_view text, const void* sender) {
    AddressDropResult result;
    AuctionUrlOutcome outcome = recognizeAuctionUrl(site, text);
    switch (outcome.kind) {
        case AuctionUrlOutcome::Kind::Auction:
            result.item = doc.AddAuction(outcome.auctionId, sender);
            result.kind =
                result.item ? AddressDropResult::Kind::Added : AddressDropResult::Kind::Refused;
            break;
        case AuctionUrlOutcome::Kind::SitePage:
            result.kind = AddressDropResult::Kind::OpenImportWizard;
            result.startAddress = std::string(text);
            break;
        case AuctionUrlOutcome::Kind::NotOnSite:
        case AuctionUrlOutcome::Kind::NotAnAddress:
            result.message = std::string(outcome.message());
            break;
    }
    return result;
}

}  // namespace sorvikan::core

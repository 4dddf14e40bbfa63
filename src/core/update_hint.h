#pragma once

// What changed, as the views are told.

namespace sorvikan::core {

enum class UpdateHint : int {
    General = 0,             // refresh everything (after a file was read)
    ContentsDeleted = 1000,  // new or opened document
    AuctionAdded = 1001,     // object: the AucItem
    AuctionsAdded = 1002,    // several added or merged
    AuctionsDeleted = 1003,
    AuctionRejected = 1004,  // removed by the take-in filter; object: the AucItem
    GroupAdded = 1005,
    GroupDeleted = 1006,
    GroupLimitsChanged = 1007,
    GroupRenamed = 1008,
    SellerUpdated = 1009,   // object: the first Person updated, or none
    SellersRemoved = 1010,  // sellers without auctions removed
    CurrentGroupChanged = 1011,
    SellerSelectionChanged = 1012,
    AccountChanged = 1013,     // the user ID or the password
    LoginStateChanged = 1014,  // the login phase, message or time
};

}  // namespace sorvikan::core

#pragma once

// The front end's commands the engine itself asks for (CVeltoDoc::postFrameCommand). The
// numbers are the desktop program's command ids; its command table takes them from here.

namespace sorvikan::core {

// Brings the auction list to the front (after a new, opened or merged document).
inline constexpr int kShowAuctionListCommand = 32811;

}  // namespace sorvikan::core

/*
 * Fixed integer ids, one per command of the desktop program. CommandTable keys its actions,
 * handlers and update functions by these numbers, and the same number looks up a command's prompt
 * text. Each id must stay distinct and non-zero: fill() reads 0 as a separator, and each of the
 * table's maps keeps only one entry per id.
 */
#pragma once

// The command ids of the desktop program; a command's prompt text has the same number.

#include "core/frame_commands.h"

namespace sorvikan::ui::cmd {

inline constexpr int FileNew = 57600;
inline constexpr int FileOpen = 57601;
inline constexpr int FileSave = 57603;
inline constexpr int FileSaveAs = 57604;
inline constexpr int RecentFiles = 57616;
inline constexpr int AppExit = 57665;
inline constexpr int Help = 57666;
inline constexpr int About = 57664;
inline constexpr int NextPane = 57680;
inline constexpr int PrevPane = 57681;
inline constexpr int StatusBar = 59393;

inline constexpr int VersionCheck = 32771;
inline constexpr int WatchRegister = 32773;
inline constexpr int Comment = 32774;
inline constexpr int DebugEditItem = 32775;
inline constexpr int WatchImport = 32776;
// The arithmetic only holds while Label0 to Label5 stay consecutive, 32777 through 32782: Label0 +
// 3 must land on Label3.
inline constexpr int Label0 = 32777;  // Label0 + n sets label n
inline constexpr int Label1 = 32778;
inline constexpr int Label2 = 32779;
inline constexpr int Label3 = 32780;
inline constexpr int Label4 = 32781;
inline constexpr int Label5 = 32782;
inline constexpr int EditLabels = 32783;
inline constexpr int RefreshPictures = 32784;
inline constexpr int ReplacePicture = 32785;
inline constexpr int ViolationForm = 32786;
inline constexpr int PiracyReport = 32787;
inline constexpr int StopAll = 32788;
inline constexpr int CancelReservation = 32789;
inline constexpr int BidHistory = 32790;
inline constexpr int BidNow = 32791;
inline constexpr int Reserve = 32792;
inline constexpr int ReserveMany = 32793;
inline constexpr int BidTest = 32794;
inline constexpr int BidderAnalysis = 32795;
inline constexpr int Delete = 32796;
inline constexpr int Login = 32797;
inline constexpr int EditAccount = 32798;
inline constexpr int OpenPages = 32799;
inline constexpr int Refresh = 32800;
inline constexpr int GroupWindow = 32801;
inline constexpr int SellerWindow = 32802;
inline constexpr int SyncClock = 32803;
inline constexpr int Gestures = 32804;
inline constexpr int ImportSellerList = 32805;  // also the seller view's "listings" entry
// The seller view's own context menu.
inline constexpr int SellerViewOpenListing = 32806;
inline constexpr int SellerViewOpenRating = 32807;
inline constexpr int FitColumns = 32808;
inline constexpr int ResetColumnOrder = 32809;
inline constexpr int FiveLines = 32810;
// Its value comes from core::kShowAuctionListCommand, so a change there must still keep clear of
// every other id here.
inline constexpr int ShowList = core::kShowAuctionListCommand;
inline constexpr int ShowDetail = 32812;
inline constexpr int OneLine = 32813;
inline constexpr int Options = 32814;
inline constexpr int SevenLines = 32815;
inline constexpr int TwoLines = 32816;
inline constexpr int StatusWindow = 32820;
inline constexpr int DebugLog = 32821;
inline constexpr int Search = 32823;
inline constexpr int SellerViewRefreshAll = 32829;
// PurgeBlacklisted is one of the three ids that isInternal() names. It has a table entry, but
// tidyMenu removes it from any popup it lands in.
inline constexpr int PurgeBlacklisted = 32833;
inline constexpr int SaveHtml = 32834;
inline constexpr int CompositePage = 32835;
inline constexpr int Blacklist = 32838;
// The two SellerInternal ids are the other internal entries. tidyMenu strips them from popups, so
// only code that triggers them by id reaches them.
inline constexpr int SellerInternal1 = 32840;
inline constexpr int OpenSellerListing = 32841;
inline constexpr int ImportSeller = 32842;
inline constexpr int OpenSellerRating = 32843;
inline constexpr int Favourite = 32844;
inline constexpr int SellerInternal2 = 32845;
// The help menu's entry that opens the folder of the bid log.
inline constexpr int OpenBidLogFolder = 32850;
// Auctions by pasted or typed addresses and IDs.
inline constexpr int AddAuctions = 32851;
// LoginStatus lies far below the other ids, but it also has a definitions() entry, so it gets an
// action and a prompt lookup like the rest.
inline constexpr int LoginStatus = 1141;

}  // namespace sorvikan::ui::cmd

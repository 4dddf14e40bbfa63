#pragma once

// The rules of the reservation dialogs and commands, shared by the GUI's dialogs and the
// headless companion: what they propose, what they refuse and with which text (CP932), and the
// conversion of an absolute moment into seconds before the end. Nothing here shows anything.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ole_date.h"

namespace sorvikan::core {
class AucItem;
class Settings;
}  // namespace sorvikan::core

namespace sorvikan::bidding {

inline constexpr std::string_view kBidDialogSection = "BidDialog";
inline constexpr std::string_view kDefaultTimeKey = "DefaultTime";
inline constexpr std::int32_t kDefaultBidSeconds = 60;
// Fewer seconds than this before the end need the user's confirmation.
inline constexpr std::int32_t kShortNoticeSeconds = 60;

// --- Commands ----------------------------------------------------------------------------

// Shown (then the ID dialog follows) when a reservation is made without a site ID.
std::string_view setIdFirstNote();
// The auction ended before the current second; one ending in this second is still accepted.
// An unknown end time never counts as passed.
bool hasEnded(const core::AucItem& item, core::OleDate now);
// Reserving one auction: the refusal for no single selection or an ended auction.
std::optional<std::string_view> reserveOneRefusal(const core::AucItem* single, core::OleDate now);
// Reserving several: the refusal for an empty selection (ended auctions are not refused).
std::optional<std::string_view> reserveManyRefusal(std::size_t selected);
// Cancelling: the refusal for an empty selection, and the question asked before.
std::optional<std::string_view> cancelRefusal(std::size_t selected);
std::string_view cancelQuestion();
// Immediate bid and bid test: the refusal for an empty selection or an item without an amount
// (then none is bid on), and the question asked before an immediate bid.
std::optional<std::string_view> bidNowRefusal(const std::vector<core::AucItem*>& items);
std::string_view bidNowQuestion();

// --- Dialogs -----------------------------------------------------------------------------

// What a reservation dialog shows when it opens.
struct ReservationProposal {
    std::int32_t seconds = kDefaultBidSeconds;
    std::string amountText;  // with thousands commas
    std::int32_t lowestAmount = 0;
    std::string priceText;    // the read-only price field
    std::string endTimeText;  // single dialog only
};

ReservationProposal proposeForOne(const core::AucItem& item, const core::Settings& settings);
ReservationProposal proposeForMany(const std::vector<core::AucItem*>& items,
                                   const core::Settings& settings);

enum class ReservationField { None, Seconds, Amount };

struct ReservationCheck {
    enum class Verdict {
        Accepted,
        Ask,      // message is a Yes/No question; on Yes check again with the time confirmed
        Refused,  // message is the refusal; the dialog stays open with focus on the field
    };
    Verdict verdict = Verdict::Refused;
    std::string_view message;
    ReservationField focus = ReservationField::None;
    std::int32_t seconds = 0;
    std::int32_t amount = 0;
};

// The dialogs' check on OK, in their order: seconds an integer, the short-notice question
// (skipped once confirmed), then the amount above 0 and at least lowestAmount.
ReservationCheck checkReservation(std::string_view secondsText, std::string_view amountText,
                                  std::int32_t lowestAmount, bool shortNoticeConfirmed);
// After OK: the seconds proposed next time.
void rememberSeconds(core::Settings& settings, std::int32_t seconds);

// A whole number in the seconds field: blanks around it, an optional sign, 32 bits.
std::optional<std::int32_t> readSecondsText(std::string_view text);
// The amount field: commas dropped, leading blanks skipped, then the leading decimal digits
// (0 without any); nullopt when the number is too large for an amount.
std::optional<std::int32_t> readAmountText(std::string_view text);
// A comma every three digits.
std::string formatAmount(std::int64_t amount);
// The amount field rewritten while the user types; nullopt leaves it as it is (empty, or a
// number too large to rewrite).
std::optional<std::string> reformatAmountText(std::string_view text);

// "MM月DD日(曜) HH時MM分"; empty for an end time that is not valid or before the year 2000.
std::string endTimeText(core::OleDate endTime);
// The current price with commas, after "(最) " while a reserve price stands; empty at 0.
std::string currentPriceText(const core::AucItem& item);

// --- Absolute time -----------------------------------------------------------------------

// The seconds value the absolute-time dialog opens with: the stored time when a reservation is
// stored, else -1.
std::int32_t absoluteDialogSeconds(const core::AucItem& item);
// Its first proposal: that many seconds before the end, or a minute from now when the value is
// negative or the end time is unknown.
core::OleDate initialAbsoluteMoment(core::OleDate endTime, std::int32_t seconds, core::OleDate now);
// The clock label turns red once the chosen moment is no longer in the future.
bool isMomentPassed(core::OleDate chosen, core::OleDate now);
// Seconds from the chosen moment to the end, to the nearest second; 0 for a moment at or after
// the end, or when either is unknown.
std::int32_t secondsBeforeEnd(core::OleDate endTime, core::OleDate chosen);

}  // namespace sorvikan::bidding

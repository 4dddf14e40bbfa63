/*
 * Implements the reservation commands' and dialogs' rules: refusal texts from the text table, the
 * values a dialog opens with, the OK check, reading and comma formatting of the seconds and amount
 * fields, and the conversion between an absolute moment and seconds before the end. The functions
 * keep no state of their own. Settings are read for the proposed seconds and written back by
 * rememberSeconds after OK. Ended checks compare whole seconds, so two moments in the same second
 * count as equal.
 */
#include "bidding/reservation_rules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "bidding/bid_rules.h"
#include "core/auc_item.h"
#include "core/settings.h"
#include "core/text_table.h"

namespace sorvikan::bidding {
namespace {

constexpr core::TextId kEnded = core::TextId::AuctionEnded;
constexpr core::TextId kBadAmount = core::TextId::BadBidAmount;
constexpr core::TextId kBelowCurrentPrice = core::TextId::BelowCurrentPrice;
constexpr core::TextId kSetIdFirst = core::TextId::SetIdFirst;
constexpr core::TextId kSelectAuctions = core::TextId::SelectAuctions;
constexpr core::TextId kNoAmount = core::TextId::NoBidAmount;
constexpr core::TextId kNeedInteger = core::TextId::NeedInteger;
constexpr core::TextId kEndTimeFormat = core::TextId::EndTimeFormat;
constexpr core::TextId kWeekdays = core::TextId::Weekdays;
constexpr core::TextId kSelectOne = core::TextId::SelectOneToReserve;
constexpr core::TextId kShortNotice = core::TextId::ShortNoticeQuestion;
constexpr core::TextId kSelectToCancel = core::TextId::SelectToCancel;
constexpr core::TextId kCancelQuestion = core::TextId::CancelReservationQuestion;
constexpr core::TextId kBidNowQuestion = core::TextId::BidNowQuestion;
constexpr core::TextId kReserveMark = core::TextId::ReserveMark;

// Only space and tab count: any other whitespace makes readSecondsText fail and stops
// readAmountText.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Days on one continuous scale (the format counts the fraction of days before its origin
// forwards from midnight); nullopt for a date-time that is not valid.
std::optional<double> continuousDays(core::OleDate date) {
    if (!wholeSeconds(date)) return std::nullopt;
    const double days = std::trunc(date.value());
    // For example, -1.25 becomes -1 + 0.25 = -0.75, while 2.5 stays 2.5.
    return days + std::fabs(date.value() - days);
}

std::int32_t proposedSeconds(std::int32_t stored, const core::Settings& settings) {
    // A stored time of 0 or less falls back to the remembered dialog value, with
    // kDefaultBidSeconds passed to getInt as the fallback.
    if (stored > 0) return stored;
    return settings.getInt(kBidDialogSection, kDefaultTimeKey, kDefaultBidSeconds);
}

std::string priceText(std::int32_t price, bool reserveMark) {
    // A zero price gives an empty field rather than "0".
    if (price == 0) return {};
    std::string text;
    if (reserveMark) text.append(core::text(kReserveMark)).append(" ");
    return text + formatAmount(price);
}

}  // namespace

// --- Commands ----------------------------------------------------------------------------

std::string_view setIdFirstNote() {
    return core::text(kSetIdFirst);
}

bool hasEnded(const core::AucItem& item, core::OleDate now) {
    const auto end = wholeSeconds(item.EndTime);
    const auto at = wholeSeconds(now);
    // Strictly before: an end in the current second has not passed, and an end or now that is not
    // valid never counts as ended.
    return end && at && *end < *at;
}

std::optional<std::string_view> reserveOneRefusal(const core::AucItem* single, core::OleDate now) {
    if (!single) return core::text(kSelectOne);
    if (hasEnded(*single, now)) return core::text(kEnded);
    return std::nullopt;
}

std::optional<std::string_view> reserveManyRefusal(std::size_t selected) {
    if (selected == 0) return core::text(kSelectAuctions);
    return std::nullopt;
}

std::optional<std::string_view> cancelRefusal(std::size_t selected) {
    if (selected == 0) return core::text(kSelectToCancel);
    return std::nullopt;
}

std::string_view cancelQuestion() {
    return core::text(kCancelQuestion);
}

std::optional<std::string_view> bidNowRefusal(const std::vector<core::AucItem*>& items) {
    if (items.empty()) return core::text(kSelectAuctions);
    const bool anyWithout = std::any_of(items.begin(), items.end(), [](const core::AucItem* item) {
        // A null entry counts as an item without an amount.
        return !item || item->BidPrice == 0;
    });
    if (anyWithout) return core::text(kNoAmount);
    return std::nullopt;
}

std::string_view bidNowQuestion() {
    return core::text(kBidNowQuestion);
}

// --- Dialogs -----------------------------------------------------------------------------

ReservationProposal proposeForOne(const core::AucItem& item, const core::Settings& settings) {
    ReservationProposal proposal;
    proposal.seconds = proposedSeconds(item.BidTime, settings);
    proposal.amountText = formatAmount(item.BidPrice);
    proposal.lowestAmount = item.CurrentPrice;
    proposal.priceText = currentPriceText(item);
    proposal.endTimeText = endTimeText(item.EndTime);
    return proposal;
}

ReservationProposal proposeForMany(const std::vector<core::AucItem*>& items,
                                   const core::Settings& settings) {
    ReservationProposal proposal;
    // With no per-item value to show, the seconds come from settings and the amount starts at "0".
    proposal.seconds = proposedSeconds(0, settings);
    proposal.amountText = "0";
    for (const core::AucItem* item : items) {
        // The highest current price among the selected items becomes the floor, so one amount must
        // cover every auction; null entries are skipped, and an empty list gives 0 and an empty
        // price text.
        if (item) proposal.lowestAmount = std::max(proposal.lowestAmount, item->CurrentPrice);
    }
    proposal.priceText = priceText(proposal.lowestAmount, false);
    return proposal;
}

// For example, "30" unconfirmed returns Ask with seconds set and the amount unchecked; confirmed,
// "1,000" against a lowest of 1200 is refused with focus on Amount.
ReservationCheck checkReservation(std::string_view secondsText, std::string_view amountText,
                                  std::int32_t lowestAmount, bool shortNoticeConfirmed) {
    ReservationCheck check;
    const auto seconds = readSecondsText(secondsText);
    if (!seconds) {
        check.message = core::text(kNeedInteger);
        check.focus = ReservationField::Seconds;
        return check;
    }
    check.seconds = *seconds;
    if (*seconds < kShortNoticeSeconds && !shortNoticeConfirmed) {
        check.verdict = ReservationCheck::Verdict::Ask;
        check.message = core::text(kShortNotice);
        return check;
    }
    const auto amount = readAmountText(amountText);
    // Empty or non-numeric text reads as 0 and is refused here, like "0" itself.
    if (!amount || *amount <= 0) {
        check.message = core::text(kBadAmount);
        check.focus = ReservationField::Amount;
        return check;
    }
    check.amount = *amount;
    if (*amount < lowestAmount) {
        check.message = core::text(kBelowCurrentPrice);
        check.focus = ReservationField::Amount;
        return check;
    }
    check.verdict = ReservationCheck::Verdict::Accepted;
    return check;
}

void rememberSeconds(core::Settings& settings, std::int32_t seconds) {
    settings.setInt(kBidDialogSection, kDefaultTimeKey, seconds);
}

std::optional<std::int32_t> readSecondsText(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Allowing one past the int32 maximum lets "-2147483648" through; "+2147483648" passes
        // this step and is refused below. The bound also keeps long digit strings from overflowing
        // value.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::optional<std::int32_t> readAmountText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (isBlank(text[i]) || text[i] == ',')) ++i;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        // Commas are dropped anywhere, so "1,2,3" reads as 123.
        if (c == ',') continue;
        // The first other character ends the number: "1,200" followed by a unit reads 1200, "-5"
        // reads 0 and "abc" reads 0.
        if (c < '0' || c > '9') break;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::string formatAmount(std::int64_t amount) {
    const bool negative = amount < 0;
    // Negating amount + 1 first keeps the int64 minimum from overflowing. For example, -1234567
    // gives the digits "1234567", which become "-1,234,567".
    std::string digits = std::to_string(negative ? -(amount + 1) + 1 : amount);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit that has a multiple of three digits after it: with 7
        // digits, before indexes 1 and 4.
        if (i && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::optional<std::string> reformatAmountText(std::string_view text) {
    // An empty field stays empty instead of becoming "0"; a non-empty field without digits is
    // rewritten to "0".
    if (text.empty()) return std::nullopt;
    const auto amount = readAmountText(text);
    if (!amount) return std::nullopt;
    return formatAmount(*amount);
}

std::string endTimeText(core::OleDate endTime) {
    const auto tm = endTime.toTm();
    if (!tm || tm->tm_year + 1900 < 2000) return {};
    // tm_wday (0 to 6) selects the weekday piece of the Weekdays text.
    const std::string weekday(core::textPiece(kWeekdays, static_cast<std::size_t>(tm->tm_wday)));
    return core::textf(kEndTimeFormat, tm->tm_mon + 1, tm->tm_mday, weekday.c_str(), tm->tm_hour,
                       tm->tm_min);
}

std::string currentPriceText(const core::AucItem& item) {
    return priceText(item.CurrentPrice, item.HasReserve != 0);
}

// --- Absolute time -----------------------------------------------------------------------

std::int32_t absoluteDialogSeconds(const core::AucItem& item) {
    // A positive bid price marks a stored reservation; without one the dialog starts from -1.
    return item.BidPrice > 0 ? item.BidTime : -1;
}

core::OleDate initialAbsoluteMoment(core::OleDate endTime, std::int32_t seconds,
                                    core::OleDate now) {
    if (seconds >= 0 && endTime.isValid())
        return endTime.addSeconds(-static_cast<long long>(seconds));
    return now.addSeconds(60);
}

bool isMomentPassed(core::OleDate chosen, core::OleDate now) {
    // A moment that is not valid is never treated as passed.
    return chosen.isValid() && chosen <= now;
}

std::int32_t secondsBeforeEnd(core::OleDate endTime, core::OleDate chosen) {
    const auto end = continuousDays(endTime);
    const auto at = continuousDays(chosen);
    if (!end || !at) return 0;
    // Rounded to the nearest second: a gap of 0.5 days gives 43200. Results too large for int32
    // are capped at its maximum.
    const double seconds = std::round((*end - *at) * 86400.0);
    if (seconds <= 0) return 0;
    return static_cast<std::int32_t>(
        std::min<double>(seconds, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace sorvikan::bidding

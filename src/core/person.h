#pragma once

// A seller as the seller lists keep it.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/job_status.h"
#include "core/named_entry.h"

namespace sorvikan::core {

// Stored in the auction list file: the numbers are fixed.
enum class SellerAccount : std::int16_t { Normal = 0, Deleted = 1, Suspended = 2 };

class Person : public NamedEntry {
public:
    // Rating counts that were never fetched, and the value the site gives a seller without any.
    static constexpr std::int32_t kUnknownRatings = 0x7FFFFFFF;
    static constexpr std::int32_t kNewSeller = INT32_MIN;

    explicit Person(std::string sellerId = {});

    const std::string& SellerId() const { return key(); }

    // Stored.
    std::int32_t TotalRatings = kUnknownRatings;
    std::int32_t GoodRatings = kUnknownRatings;
    std::int32_t BadRatings = kUnknownRatings;
    std::int16_t IsStore = 0;
    SellerAccount AccountState = SellerAccount::Normal;
    std::string PersonComment;
    // Transient: the seller-information job's status and message.
    JobStatus PersonInfoValue = JobStatus::None;
    std::string PersonInfoMsg;

    // The stored fields other than the ID (ratings, store flag, account state, comment).
    void copyStoredFrom(const Person& other);

    // "[S]" + ID for a store, else the ID.
    std::string displayName() const;
    // "", "新規", "? (??)" or good minus bad with bad in brackets.
    std::string ratingText() const;
    // Share of bad ratings in hundredths of a percent; -1 when unknown.
    std::int32_t badShare() const;
    // "通常", "削除済", "停止中"; empty for another value.
    std::string_view accountStateText() const;
};

}  // namespace sorvikan::core

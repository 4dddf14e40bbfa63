#pragma once

// A group of auctions with its win limit.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/named_entry.h"

namespace sorvikan::core {

class Group : public NamedEntry {
public:
    static constexpr std::string_view kMainName = "";
    static constexpr std::string_view kExclusionName = "__DEF_IGNORE__";
    // Names the user cannot enter.
    static constexpr std::string_view kReservedPrefix = "__";

    explicit Group(std::string name = {}, std::int32_t maxWins = 0,
                   std::int16_t countLeadingAsWon = 0);

    const std::string& GroupName() const { return key(); }

    std::int32_t MaxWins = 0;  // 0 = no limit
    std::int16_t CountLeadingAsWon = 0;

    bool isMain() const { return GroupName().empty(); }
    bool isExclusion() const { return GroupName() == kExclusionName; }

    // "メイングループ", "除外対象", or the name itself.
    std::string_view displayName() const { return displayName(GroupName()); }
    static std::string_view displayName(std::string_view name);
};

}  // namespace sorvikan::core

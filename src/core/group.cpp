/*
 * Keeps a group's win limits and maps its two reserved names to their display texts.
 */
#include "core/group.h"

#include "core/text_table.h"

namespace sorvikan::core {

Group::Group(std::string name, std::int32_t maxWins, std::int16_t countLeadingAsWon)
    : NamedEntry(std::move(name)), MaxWins(maxWins), CountLeadingAsWon(countLeadingAsWon) {}

std::string_view Group::displayName(std::string_view name) {
    if (name == kMainName) return text(TextId::MainGroup);
    if (name == kExclusionName) return text(TextId::ExclusionGroup);
    return name;
}

}  // namespace sorvikan::core

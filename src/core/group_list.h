#pragma once

// The owning list of groups in GroupName order, with the current group (the auction list's
// group filter; none means all groups) and the take-in group (where new auctions go).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/entry_ref.h"
#include "core/group.h"
#include "core/sorted_entry_array.h"

namespace sorvikan::core {

class GroupList : public EntryCollection {
public:
    // Starts with the two default groups.
    GroupList();
    ~GroupList() override;
    GroupList(const GroupList&) = delete;
    GroupList& operator=(const GroupList&) = delete;

    NamedEntry* findEntry(std::string_view key) const override { return find(key); }
    Group* find(std::string_view name) const { return m_groups.find(name); }

    std::size_t size() const { return m_groups.size(); }
    Group* operator[](std::size_t index) const { return m_groups[index]; }
    SortedEntryArray<Group>::const_iterator begin() const { return m_groups.begin(); }
    SortedEntryArray<Group>::const_iterator end() const { return m_groups.end(); }
    const SortedEntryArray<Group>& groups() const { return m_groups; }

    Group* mainGroup() const { return find(Group::kMainName); }
    Group* exclusionGroup() const { return find(Group::kExclusionName); }

    // A new group with no limit; nullptr when the name is taken.
    Group* add(std::string_view name);
    // Takes the group unless its name is taken (then destroyed and nullptr returned).
    Group* insert(std::unique_ptr<Group> group);
    // By name: an existing group takes the limits of the one given, else the group is inserted.
    // Returns the group kept.
    Group* merge(std::unique_ptr<Group> group);
    // Moves the group to its new sorted place; the referring auctions are re-pointed by the
    // caller. False when the old name is missing, the new one is taken, or the group is one of
    // the two default groups.
    bool rename(std::string_view oldName, std::string_view newName);
    // Clears the current and take-in pointers that point to it; its auctions fall back to the
    // main group. False when missing, or for the two default groups (every auction needs them).
    bool destroy(std::string_view name);
    // Back to the two default groups without limits; no current or take-in group.
    void resetToDefaults();
    // Adds "__DEF_IGNORE__" when it is missing (after reading an old file).
    void ensureExclusionGroup();

    Group* current() const { return m_current; }
    Group* takeIn() const { return m_takeIn; }
    // Sets both the current and the take-in group; a name not found, or none, clears both.
    void setCurrent(std::optional<std::string_view> name);
    // Replaces the take-in group alone and returns the previous one; a group this list does not
    // hold counts as none.
    Group* swapTakeIn(Group* group);

private:
    void destroyGroup(Group* group);

    SortedEntryArray<Group> m_groups;
    Group* m_current = nullptr;
    Group* m_takeIn = nullptr;
};

}  // namespace sorvikan::core

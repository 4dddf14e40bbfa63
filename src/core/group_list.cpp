#include "core/group_list.h"

namespace sorvikan::core {

GroupList::GroupList() {
    resetToDefaults();
}

GroupList::~GroupList() {
    m_current = m_takeIn = nullptr;
    while (m_groups.size() > 0) delete m_groups.removeAt(m_groups.size() - 1);
}

Group* GroupList::add(std::string_view name) {
    return insert(std::make_unique<Group>(std::string(name)));
}

Group* GroupList::insert(std::unique_ptr<Group> group) {
    if (!group || !m_groups.insert(group.get())) return nullptr;
    return group.release();
}

Group* GroupList::merge(std::unique_ptr<Group> group) {
    if (!group) return nullptr;
    if (Group* existing = find(group->GroupName())) {
        existing->MaxWins = group->MaxWins;
        existing->CountLeadingAsWon = group->CountLeadingAsWon;
        return existing;
    }
    return insert(std::move(group));
}

bool GroupList::rename(std::string_view oldName, std::string_view newName) {
    Group* group = find(oldName);
    if (!group || group->isMain() || group->isExclusion()) return false;
    if (oldName == newName) return true;
    if (find(newName)) return false;
    m_groups.remove(group);
    group->setKey(std::string(newName));
    m_groups.insert(group);
    return true;
}

bool GroupList::destroy(std::string_view name) {
    Group* group = find(name);
    if (!group || group->isMain() || group->isExclusion()) return false;
    destroyGroup(group);
    return true;
}

void GroupList::destroyGroup(Group* group) {
    if (m_current == group) m_current = nullptr;
    if (m_takeIn == group) m_takeIn = nullptr;
    m_groups.remove(group);
    // Out of the list before it dies: its auctions fall back to the main group.
    delete group;
}

void GroupList::resetToDefaults() {
    m_current = m_takeIn = nullptr;
    // Other groups go first, one by one, so that their auctions land in the main group while it
    // is still there.
    for (std::size_t i = m_groups.size(); i-- > 0;) {
        Group* group = m_groups[i];
        if (!group->isMain() && !group->isExclusion()) destroyGroup(group);
    }
    for (std::string_view name : {Group::kMainName, Group::kExclusionName}) {
        Group* group = find(name);
        if (!group) group = add(name);
        group->MaxWins = 0;
        group->CountLeadingAsWon = 0;
    }
}

void GroupList::ensureExclusionGroup() {
    if (!exclusionGroup()) add(Group::kExclusionName);
}

void GroupList::setCurrent(std::optional<std::string_view> name) {
    Group* group = name ? find(*name) : nullptr;
    m_current = m_takeIn = group;
}

Group* GroupList::swapTakeIn(Group* group) {
    Group* previous = m_takeIn;
    // A group of another list would be left dangling when that list goes.
    m_takeIn = group && m_groups.contains(group) ? group : nullptr;
    return previous;
}

}  // namespace sorvikan::core

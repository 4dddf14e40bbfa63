/*
 * Keeps an EntryRef and its target entry linked, so that each is registered with the other while
 * the key resolves.
 */
#include "core/entry_ref.h"

#include "core/named_entry.h"

namespace sorvikan::core {

EntryRef::EntryRef(AucItem& owner, EntryCollection* collection)
    : m_owner(&owner), m_collection(collection) {}

EntryRef::~EntryRef() {
    leaveTarget();
}

void EntryRef::leaveTarget() {
    if (m_target) {
        m_target->removeReferrer(this);
        m_target = nullptr;
    }
}

// An index, when given, takes the place of the collection lookup. except is the entry being
// destroyed, which must not be joined again.
bool EntryRef::joinTarget(const NamedEntry* except, const EntryIndex* index) {
    NamedEntry* entry = nullptr;
    if (index) {
        auto it = index->find(m_key);
        entry = it == index->end() ? nullptr : it->second;
    } else if (m_collection) {
        entry = m_collection->findEntry(m_key);
    }
    if (!entry || entry == except) return false;
    m_target = entry;
    entry->addReferrer(this);
    return true;
}

bool EntryRef::setKey(std::string_view key) {
    leaveTarget();
    m_key.assign(key);
    return joinTarget();
}

// Without fallBack a failed lookup leaves the key as it is; with it, the key becomes "".
bool EntryRef::reResolve(bool fallBack) {
    leaveTarget();
    if (joinTarget()) return true;
    if (!fallBack) return false;
    m_key.clear();
    return joinTarget();
}

bool EntryRef::reResolve(bool fallBack, const EntryIndex& index) {
    leaveTarget();
    if (joinTarget(nullptr, &index)) return true;
    if (!fallBack) return false;
    m_key.clear();
    return joinTarget(nullptr, &index);
}

// Falls back to the entry named "" unless that entry is itself the one dying. Within a GroupList,
// this sends the auctions of a destroyed group to the main group.
void EntryRef::targetDestroyed(const NamedEntry* dying) {
    m_target = nullptr;
    m_slot = kNoSlot;
    m_key.clear();
    joinTarget(dying);
}

}  // namespace sorvikan::core

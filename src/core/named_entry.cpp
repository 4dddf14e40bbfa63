#include "core/named_entry.h"

#include <algorithm>

#include "core/auc_item.h"
#include "core/cp932.h"
#include "core/entry_ref.h"

namespace sorvikan::core {
namespace {

bool keyBefore(const EntryRef* a, const EntryRef* b) {
    int c = cp932::compare(a->owner().AuctionId, b->owner().AuctionId);
    return c != 0 ? c < 0 : std::less<>()(a, b);
}

}  // namespace

NamedEntry::NamedEntry(std::string key) : m_key(std::move(key)) {}

NamedEntry::~NamedEntry() {
    // Each reference may join another entry (the one named ""), never this one: the owning
    // collection no longer holds a dying entry.
    std::vector<EntryRef*> referrers;
    referrers.swap(m_referrers);
    for (EntryRef* ref : referrers) ref->targetDestroyed(this);
}

AucItem* NamedEntry::referrer(std::size_t index) const {
    return &m_referrers[index]->owner();
}

std::vector<AucItem*> NamedEntry::referrers() const {
    std::vector<AucItem*> items;
    items.reserve(m_referrers.size());
    for (EntryRef* ref : m_referrers) items.push_back(&ref->owner());
    return items;
}

void NamedEntry::addReferrer(EntryRef* ref) {
    auto it = std::lower_bound(m_referrers.begin(), m_referrers.end(), ref, keyBefore);
    if (it != m_referrers.end() && *it == ref) return;
    m_referrers.insert(it, ref);
}

void NamedEntry::removeReferrer(EntryRef* ref) {
    auto it = std::lower_bound(m_referrers.begin(), m_referrers.end(), ref, keyBefore);
    if (it == m_referrers.end() || *it != ref) {
        // The owner's AuctionId changed after it joined (a file reader fills the ID in later).
        it = std::find(m_referrers.begin(), m_referrers.end(), ref);
        if (it == m_referrers.end()) return;
    }
    m_referrers.erase(it);
}

}  // namespace sorvikan::core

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
    m_sorted = m_holes = 0;
    for (EntryRef* ref : referrers)
        if (ref) ref->targetDestroyed(this);
}

void NamedEntry::putInOrder() const {
    if (m_holes == 0 && m_sorted == m_referrers.size()) return;
    auto sortedEnd = m_referrers.begin() + static_cast<std::ptrdiff_t>(m_sorted);
    // Removing the holes keeps both parts in their order; then the appended part is sorted and
    // merged in.
    std::size_t keptSorted = 0, kept = 0;
    for (auto it = m_referrers.begin(); it != m_referrers.end(); ++it) {
        if (!*it) continue;
        if (it < sortedEnd) ++keptSorted;
        m_referrers[kept++] = *it;
    }
    m_referrers.resize(kept);
    const auto middle = m_referrers.begin() + static_cast<std::ptrdiff_t>(keptSorted);
    if (!std::is_sorted(middle, m_referrers.end(), keyBefore))
        std::sort(middle, m_referrers.end(), keyBefore);
    std::inplace_merge(m_referrers.begin(), middle, m_referrers.end(), keyBefore);
    // An auction whose AuctionId changed while it was linked can leave the part that was in
    // order out of it.
    if (!std::is_sorted(m_referrers.begin(), m_referrers.end(), keyBefore))
        std::sort(m_referrers.begin(), m_referrers.end(), keyBefore);
    for (std::size_t i = 0; i < m_referrers.size(); ++i) m_referrers[i]->m_slot = i;
    m_sorted = m_referrers.size();
    m_holes = 0;
}

AucItem* NamedEntry::referrer(std::size_t index) const {
    putInOrder();
    return &m_referrers[index]->owner();
}

std::vector<AucItem*> NamedEntry::referrers() const {
    putInOrder();
    std::vector<AucItem*> items;
    items.reserve(m_referrers.size());
    for (EntryRef* ref : m_referrers) items.push_back(&ref->owner());
    return items;
}

void NamedEntry::addReferrer(EntryRef* ref) {
    if (ref->m_slot < m_referrers.size() && m_referrers[ref->m_slot] == ref) return;
    // An append after the sorted part that is not before its last reference keeps it sorted
    // (a list read in AuctionId order never needs sorting).
    if (m_sorted == m_referrers.size() && m_holes == 0 &&
        (m_referrers.empty() || !keyBefore(ref, m_referrers.back())))
        ++m_sorted;
    ref->m_slot = m_referrers.size();
    m_referrers.push_back(ref);
}

void NamedEntry::removeReferrer(EntryRef* ref) {
    const std::size_t slot = ref->m_slot;
    if (slot >= m_referrers.size() || m_referrers[slot] != ref) return;
    ref->m_slot = EntryRef::kNoSlot;
    if (slot + 1 == m_referrers.size()) {
        // The last one leaves no hole; nor do holes stay at the end.
        m_referrers.pop_back();
        if (m_sorted > m_referrers.size()) m_sorted = m_referrers.size();
        while (!m_referrers.empty() && !m_referrers.back()) {
            m_referrers.pop_back();
            --m_holes;
            if (m_sorted > m_referrers.size()) m_sorted = m_referrers.size();
        }
        return;
    }
    m_referrers[slot] = nullptr;
    ++m_holes;
}

}  // namespace sorvikan::core

#pragma once

// Keyed records in CP932 key order, found by binary search. The array holds pointers and owns
// nothing; the collections that own their records (AuctionList, PersonList, GroupList) destroy
// them themselves.

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

#include "core/cp932.h"

namespace sorvikan::core {

// The key of a record is found through an entryKey() overload next to the record's class
// (AucItem: AuctionId; NamedEntry and its kinds: the entry's key).
template <typename T>
class SortedEntryArray {
public:
    using const_iterator = typename std::vector<T*>::const_iterator;

    struct Position {
        std::size_t index = 0;  // of the equal key, or where the key would be inserted
        bool found = false;
    };

    Position search(std::string_view key) const {
        std::size_t lo = 0, hi = m_items.size();
        while (lo < hi) {
            std::size_t mid = lo + (hi - lo) / 2;
            int c = cp932::compare(entryKey(*m_items[mid]), key);
            if (c == 0) return {mid, true};
            if (c < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return {lo, false};
    }

    T* find(std::string_view key) const {
        Position p = search(key);
        return p.found ? m_items[p.index] : nullptr;
    }

    // False (and nothing inserted) when an entry with the same key is already there.
    bool insert(T* entry) {
        // Files and imports mostly come in key order: a key after the last one needs no search.
        if (m_items.empty() || cp932::compare(entryKey(*m_items.back()), entryKey(*entry)) < 0) {
            m_items.push_back(entry);
            return true;
        }
        Position p = search(entryKey(*entry));
        if (p.found) return false;
        m_items.insert(m_items.begin() + static_cast<std::ptrdiff_t>(p.index), entry);
        return true;
    }

    // Removes this very record (not merely one with its key); false when it is not held.
    bool remove(const T* entry) {
        Position p = search(entryKey(*entry));
        if (p.found && m_items[p.index] == entry) {
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(p.index));
            return true;
        }
        // A record whose key changed while it was held is no longer where the search looks.
        auto it = std::find(m_items.begin(), m_items.end(), entry);
        if (it == m_items.end()) return false;
        m_items.erase(it);
        return true;
    }

    T* removeAt(std::size_t index) {
        T* entry = m_items[index];
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
        return entry;
    }

    bool contains(const T* entry) const {
        T* found = find(entryKey(*entry));
        return found == entry || std::find(m_items.begin(), m_items.end(), entry) != m_items.end();
    }

    void clear() { m_items.clear(); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    T* operator[](std::size_t index) const { return m_items[index]; }
    T* at(std::size_t index) const { return m_items.at(index); }
    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    const std::vector<T*>& items() const { return m_items; }

private:
    std::vector<T*> m_items;
};

}  // namespace sorvikan::core

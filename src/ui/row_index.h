#pragma once

// The row of each auction in the main list, looked up on every change of an auction. A list of
// tens of thousands is indexed again after every sort: one flat table of open slots is filled in
// a single pass, where a node-based map allocated (and on closing freed) one node per row.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sorvikan::core {
class AucItem;
}

namespace sorvikan::ui {

class RowIndex {
public:
    // Row i holds rows[i].
    void rebuild(const std::vector<core::AucItem*>& rows) {
        m_used = 0;
        std::size_t capacity = 16;
        while (capacity < rows.size() * 2) capacity *= 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        for (std::size_t i = 0; i < rows.size(); ++i) set(rows[i], static_cast<int>(i));
    }

    // Adds the item or moves it to the row.
    void set(const core::AucItem* item, int row) {
        if (m_slots.empty() || (m_used + 1) * 2 > m_slots.size()) grow();
        Slot& slot = m_slots[slotOf(item)];
        if (!slot.item) {
            slot.item = item;
            ++m_used;
        }
        slot.row = row;
    }

    // -1 when the item has no row.
    int find(const core::AucItem* item) const {
        if (m_slots.empty()) return -1;
        const Slot& slot = m_slots[slotOf(item)];
        return slot.item ? slot.row : -1;
    }

private:
    struct Slot {
        const core::AucItem* item = nullptr;
        int row = -1;
    };

    // The item's slot, or the empty one where it would go.
    std::size_t slotOf(const core::AucItem* item) const {
        // Auctions are allocated some hundreds of bytes apart: the multiplication spreads them.
        std::size_t at =
            static_cast<std::size_t>(
                (reinterpret_cast<std::uintptr_t>(item) >> 4) * 0x9E3779B97F4A7C15ull >> 32) &
            m_mask;
        while (m_slots[at].item && m_slots[at].item != item) at = (at + 1) & m_mask;
        return at;
    }

    void grow() {
        std::vector<Slot> old;
        old.swap(m_slots);
        const std::size_t capacity = old.empty() ? 16 : old.size() * 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        m_used = 0;
        for (const Slot& slot : old)
            if (slot.item) set(slot.item, slot.row);
    }

    std::vector<Slot> m_slots;
    std::size_t m_mask = 0;
    std::size_t m_used = 0;
};

}  // namespace sorvikan::ui

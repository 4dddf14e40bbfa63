#pragma once

// The document's auctions in AuctionId order, with the collections their references resolve
// in. It owns its items.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "core/auc_item.h"
#include "core/sorted_entry_array.h"

namespace sorvikan::core {

class GroupList;
class PersonList;

class AuctionList {
public:
    AuctionList(PersonList& sellers, GroupList& groups,
                std::string pageUrlPrefix = itemPageUrlPrefix(kDefaultItemPageHost));
    ~AuctionList();
    AuctionList(const AuctionList&) = delete;
    AuctionList& operator=(const AuctionList&) = delete;

    AucItem* find(std::string_view auctionId) const { return m_items.find(auctionId); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    AucItem* operator[](std::size_t index) const { return m_items[index]; }
    SortedEntryArray<AucItem>::const_iterator begin() const { return m_items.begin(); }
    SortedEntryArray<AucItem>::const_iterator end() const { return m_items.end(); }
    const SortedEntryArray<AucItem>& items() const { return m_items; }
    bool contains(const AucItem* item) const { return m_items.contains(item); }

    // A new item whose references resolve in this list's collections, not yet in the list. An
    // empty creation record gives the item a file reader fills in.
    std::unique_ptr<AucItem> create(const AucItemCreation& creation = {}) const;
    // Takes the item unless one with its AuctionId is there (then it is destroyed and nullptr
    // returned). Its AuctionId must not change while the list holds it.
    AucItem* insert(std::unique_ptr<AucItem> item);
    // Destroys the item; false when the list does not hold it.
    bool destroy(AucItem* item);
    void clear();

    PersonList& sellers() const { return *m_sellers; }
    GroupList& groups() const { return *m_groups; }
    const std::string& pageUrlPrefix() const { return m_pageUrlPrefix; }
    void setPageUrlPrefix(std::string prefix) { m_pageUrlPrefix = std::move(prefix); }

private:
    SortedEntryArray<AucItem> m_items;
    PersonList* m_sellers;
    GroupList* m_groups;
    std::string m_pageUrlPrefix;
};

}  // namespace sorvikan::core

/*
 * Keeps the auctions as raw pointers in a sorted array that it owns. create builds an item bound
 * to this list's sellers, groups and page prefix. insert hands ownership to the array, and destroy
 * or clear take items out and delete them.
 */
#include "core/auction_list.h"

#include "core/group_list.h"
#include "core/person_list.h"

namespace sorvikan::core {

AuctionList::AuctionList(PersonList& sellers, GroupList& groups, std::string pageUrlPrefix)
    : m_sellers(&sellers), m_groups(&groups), m_pageUrlPrefix(std::move(pageUrlPrefix)) {}

AuctionList::~AuctionList() {
    clear();
}

std::unique_ptr<AucItem> AuctionList::create(const AucItemCreation& creation) const {
    return std::make_unique<AucItem>(creation, m_sellers, m_groups, m_pageUrlPrefix);
}

AucItem* AuctionList::insert(std::unique_ptr<AucItem> item) {
    // On a duplicate the unique_ptr still owns the item and deletes it when the function returns.
    if (!item || !m_items.insert(item.get())) return nullptr;
    return item.release();
}

bool AuctionList::destroy(AucItem* item) {
    if (!item || !m_items.remove(item)) return false;
    delete item;
    return true;
}

void AuctionList::clear() {
    while (!m_items.empty()) delete m_items.removeAt(m_items.size() - 1);
}

}  // namespace sorvikan::core

#pragma once

// Judges auctions taken in by an import (the filter engine of the tools layer implements it).

namespace sorvikan::core {

class AucItem;
class PersonList;

class ItemFilter {
public:
    virtual ~ItemFilter() = default;
    // True when the auction is not wanted; blacklist may be none.
    virtual bool excludes(const AucItem& item, const PersonList* blacklist) const = 0;
};

}  // namespace sorvikan::core

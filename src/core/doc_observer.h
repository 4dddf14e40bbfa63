#pragma once

// How views hear of changes to the document.

#include <variant>

#include "core/update_hint.h"

namespace sorvikan::core {

class AucItem;
class Person;

using UpdateObject = std::variant<std::monostate, AucItem*, Person*>;

class DocObserver {
public:
    virtual ~DocObserver() = default;
    // sender is the object that asked for the change (an observer is never told of changes it
    // sent itself), or nullptr.
    virtual void onUpdate(const void* sender, UpdateHint hint, const UpdateObject& object) = 0;
    // One auction's row should be drawn again.
    virtual void onRedrawItem(AucItem& item) { (void)item; }
};

}  // namespace sorvikan::core

#pragma once

// An owning list of sellers in SellerId order, with a selection of some of them (for the main
// seller list, the seller filter of the auction list: empty means all sellers).

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/entry_ref.h"
#include "core/person.h"
#include "core/sorted_entry_array.h"

namespace sorvikan::core {

class PersonList : public EntryCollection {
public:
    PersonList() = default;
    ~PersonList() override;
    PersonList(const PersonList&) = delete;
    PersonList& operator=(const PersonList&) = delete;

    NamedEntry* findEntry(std::string_view key) const override { return find(key); }
    Person* find(std::string_view sellerId) const { return m_persons.find(sellerId); }

    std::size_t size() const { return m_persons.size(); }
    bool empty() const { return m_persons.empty(); }
    Person* operator[](std::size_t index) const { return m_persons[index]; }
    SortedEntryArray<Person>::const_iterator begin() const { return m_persons.begin(); }
    SortedEntryArray<Person>::const_iterator end() const { return m_persons.end(); }
    const SortedEntryArray<Person>& persons() const { return m_persons; }

    // Takes the person unless one with its SellerId is already there; a duplicate is destroyed
    // and nullptr returned. Otherwise the person kept.
    Person* insert(std::unique_ptr<Person> person);
    // The person with this ID, created when missing.
    Person* findOrCreate(std::string_view sellerId, bool* created = nullptr);
    // Destroys the person (it leaves the selection first); false when it is not in this list.
    bool destroy(Person* person);
    bool destroy(std::string_view sellerId);
    void clear();

    // Selection, in SellerId order; never holds a person that is not in the list.
    const SortedEntryArray<Person>& selection() const { return m_selection; }
    bool isSelected(const Person* person) const { return m_selection.contains(person); }
    // Whether the IDs name a different selection: another count, an ID not in the list, or one
    // that is not selected.
    bool selectionDiffers(const std::vector<std::string>& sellerIds) const;
    // Rebuilt from those IDs that are in the list; unknown IDs are skipped.
    void rebuildSelection(const std::vector<std::string>& sellerIds);
    void clearSelection() { m_selection.clear(); }
    std::vector<std::string> selectedIds() const;

private:
    SortedEntryArray<Person> m_persons;
    SortedEntryArray<Person> m_selection;
};

}  // namespace sorvikan::core

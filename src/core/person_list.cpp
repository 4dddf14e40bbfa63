/*
 * Owns the Person objects held in m_persons as raw pointers and deletes them in destroy and clear.
 * m_selection holds pointers to the same persons, so every removal takes a person out of the
 * selection before deleting it.
 */
#include "core/person_list.h"

namespace sorvikan::core {

PersonList::~PersonList() {
    clear();
}

Person* PersonList::insert(std::unique_ptr<Person> person) {
    // When insert refuses a duplicate SellerId, the unique_ptr still owns that person and destroys
    // it on return.
    if (!person || !m_persons.insert(person.get())) return nullptr;
    return person.release();
}

Person* PersonList::findOrCreate(std::string_view sellerId, bool* created) {
    Person* person = find(sellerId);
    if (created) *created = person == nullptr;
    if (person) return person;
    return insert(std::make_unique<Person>(std::string(sellerId)));
}

bool PersonList::destroy(Person* person) {
    if (!person || !m_persons.remove(person)) return false;
    m_selection.remove(person);
    // Out of the list before it dies, so its referrers cannot find it again.
    delete person;
    return true;
}

bool PersonList::destroy(std::string_view sellerId) {
    return destroy(find(sellerId));
}

void PersonList::clear() {
    // The selection is emptied first so that it never points at a deleted person; the persons are
    // then taken from the end.
    m_selection.clear();
    while (!m_persons.empty()) delete m_persons.removeAt(m_persons.size() - 1);
}

bool PersonList::selectionDiffers(const std::vector<std::string>& sellerIds) const {
    if (sellerIds.size() != m_selection.size()) return true;
    for (const std::string& id : sellerIds) {
        Person* person = find(id);
        // With equal counts, every ID naming a selected person means the two selections match.
        if (!person || !m_selection.contains(person)) return true;
    }
    return false;
}

void PersonList::rebuildSelection(const std::vector<std::string>& sellerIds) {
    m_selection.clear();
    for (const std::string& id : sellerIds) {
        if (Person* person = find(id)) m_selection.insert(person);
    }
}

std::vector<std::string> PersonList::selectedIds() const {
    std::vector<std::string> ids;
    ids.reserve(m_selection.size());
    for (Person* person : m_selection) ids.push_back(person->SellerId());
    return ids;
}

}  // namespace sorvikan::core

/*
 * Builds the default label set: number 0 with black and an empty name, then numbers 1 to 5 with
 * fixed colours and names from the text table.
 */
#include "core/label_table.h"

#include "core/text_table.h"

namespace sorvikan::core {

LabelTable::LabelTable() {
    resetToDefaults();
}

void LabelTable::resetToDefaults() {
    m_labels = {
        {0, rgb(0, 0, 0), ""},
        {1, rgb(255, 0, 0), std::string(text(TextId::Label1))},
        {2, rgb(255, 153, 0), std::string(text(TextId::Label2))},
        {3, rgb(0, 153, 0), std::string(text(TextId::Label3))},
        {4, rgb(51, 51, 255), std::string(text(TextId::Label4))},
        {5, rgb(163, 51, 153), std::string(text(TextId::Label5))},
    };
}

// A linear search that returns the first match, so a later label with the same number is never
// found.
const LabelDef* LabelTable::find(std::int32_t number) const {
    for (const LabelDef& label : m_labels) {
        if (label.Number == number) return &label;
    }
    return nullptr;
}

}  // namespace sorvikan::core

/*
 * Holds an ordered list of labels, each pairing a number with a colour and a name. A new table
 * starts with the default set. clear and append rebuild it in any order and allow duplicate
 * numbers, while find returns the first match.
 */
#pragma once

// Label numbers with their names and colours.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace sorvikan::core {

struct LabelDef {
    std::int32_t Number = 0;
    std::int32_t Colour = 0;  // 0x00BBGGRR
    std::string Name;

    bool operator==(const LabelDef&) const = default;
};

class LabelTable {
public:
    // The default labels.
    LabelTable();

    static LabelTable defaults() { return LabelTable(); }
    void resetToDefaults();
    void clear() { m_labels.clear(); }
    void append(LabelDef label) { m_labels.push_back(std::move(label)); }

    std::size_t size() const { return m_labels.size(); }
    bool empty() const { return m_labels.empty(); }
    const LabelDef& operator[](std::size_t index) const { return m_labels[index]; }
    std::vector<LabelDef>::const_iterator begin() const { return m_labels.begin(); }
    std::vector<LabelDef>::const_iterator end() const { return m_labels.end(); }
    const std::vector<LabelDef>& labels() const { return m_labels; }
    // The first label with this number; nullptr when none.
    const LabelDef* find(std::int32_t number) const;

    // Labels are compared in order, so the same labels in a different order are unequal.
    bool operator==(const LabelTable&) const = default;

    // Red goes in the low byte: rgb(255, 153, 0) gives 255 | 153 << 8 = 0x000099FF.
    static constexpr std::int32_t rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

private:
    std::vector<LabelDef> m_labels;
};

}  // namespace sorvikan::core

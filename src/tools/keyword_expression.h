#pragma once

// The keyword language of the filters: words separated by spaces must all occur (AND); words
// joined by "or" or "|" form a group of which one must occur (OR). Words are found without
// regard to letter case, kana type and character width.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sorvikan::tools {

// One word, prepared for searching page text in place.
class KeywordWord {
public:
    explicit KeywordWord(std::string text);

    const std::string& text() const { return m_text; }
    // Whether the word occurs in the text: windows of the word's byte length, starting on
    // character starts, compared character by character with case, kana type and width folded.
    // An empty word or an empty text never matches.
    bool occursIn(std::string_view text) const;

private:
    bool windowMatches(std::string_view window) const;

    std::string m_text;
    std::vector<std::uint16_t> m_folded;
    // The first two bytes a window can start with (a bit per byte pair): those of every
    // character that folds like the word's first one, with any byte after a one-byte
    // character. Nearly every position is passed over on this test alone.
    std::vector<std::uint64_t> m_mayStart;
};

class KeywordExpression {
public:
    using OrGroup = std::vector<std::string>;

    static KeywordExpression parse(std::string_view text);
    // Groups joined by one space, the words of a group by " or ".
    std::string render() const;

    // An expression without groups counts as not set (and matches every text).
    bool isSet() const { return !m_groups.empty(); }
    bool matches(std::string_view text) const;

    std::size_t groupCount() const { return m_groups.size(); }
    std::vector<OrGroup> groups() const;
    // Empty words are skipped; a group left without words is not added.
    void appendGroup(const OrGroup& words);
    void clear() { m_groups.clear(); }

private:
    std::vector<std::vector<KeywordWord>> m_groups;
};

}  // namespace sorvikan::tools

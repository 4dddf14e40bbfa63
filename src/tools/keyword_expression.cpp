#include "tools/keyword_expression.h"

#include <array>
#include <utility>

#include "core/ascii_text.h"
#include "core/cp932.h"
#include "tools/cp932_fold.h"

namespace sorvikan::tools {
namespace {

const Cp932FoldTable& kFold = kCaseKanaWidthFold;

// How far a candidate position moves on from a byte: past the whole character.
constexpr auto kStep = [] {
    std::array<unsigned char, 256> step{};
    for (unsigned b = 0; b < 256; ++b)
        step[b] = core::cp932::isLeadByte(static_cast<unsigned char>(b)) ? 2 : 1;
    return step;
}();

}  // namespace

KeywordWord::KeywordWord(std::string text) : m_text(std::move(text)) {
    for (std::size_t i = 0; i < m_text.size();)
        m_folded.push_back(kFold.fold(static_cast<std::uint16_t>(core::cp932::nextKey(m_text, i))));
    if (m_folded.empty()) return;
    const std::uint16_t first = m_folded.front();
    // A window of one byte holds a lead byte alone; its pair is that byte with any other.
    const bool oneByte = m_text.size() == 1;
    m_mayStart.assign(65536 / 64, 0);
    auto mark = [&](unsigned pair) { m_mayStart[pair / 64] |= std::uint64_t{1} << (pair % 64); };
    for (unsigned b = 0; b < 256; ++b) {
        if (oneByte || !core::cp932::isLeadByte(static_cast<unsigned char>(b))) {
            if (kFold.single[b] == first)
                for (unsigned next = 0; next < 256; ++next) mark(b * 256 + next);
            continue;
        }
        const std::uint16_t* row = &kFold.dbl[Cp932FoldTable::leadIndex(b) * 256];
        for (unsigned trail = 0; trail < 256; ++trail)
            if (row[trail] == first) mark(b * 256 + trail);
    }
}

bool KeywordWord::windowMatches(std::string_view window) const {
    std::size_t i = 0, j = 0;
    while (i < window.size()) {
        if (j == m_folded.size()) return false;
        if (kFold.fold(static_cast<std::uint16_t>(core::cp932::nextKey(window, i))) !=
            m_folded[j++])
            return false;
    }
    return j == m_folded.size();
}

bool KeywordWord::occursIn(std::string_view text) const {
    const std::size_t k = m_text.size();
    const std::size_t n = text.size();
    if (k == 0 || n == 0 || k > n) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::uint64_t* mayStart = m_mayStart.data();
    const std::size_t last = n - k;
    // Stepping from character to character makes every byte wait for the one before; instead
    // every byte is tested on its own, and only a position that passes is checked for being a
    // character start. walk is a character start at or before the positions still to come.
    std::size_t walk = 0;
    for (std::size_t pos = 0; pos <= last; ++pos) {
        // The byte after a window of one byte is never looked at.
        const unsigned pair = bytes[pos] * 256u + (k > 1 ? bytes[pos + 1] : 0u);
        if (!((mayStart[pair / 64] >> (pair % 64)) & 1)) continue;
        if (walk < pos) {
            // After a byte that cannot lead a character (a one-byte character or the second
            // byte of one) a character starts. From the nearest such byte, step to the position.
            for (std::size_t s = pos; s > walk; --s) {
                if (kStep[bytes[s - 1]] == 1) {
                    walk = s;
                    break;
                }
            }
            while (walk < pos) walk += kStep[bytes[walk]];
        }
        if (walk == pos && windowMatches(text.substr(pos, k))) return true;
    }
    return false;
}

KeywordExpression KeywordExpression::parse(std::string_view text) {
    KeywordExpression expression;
    bool joinNext = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view token = text.substr(start, end - start);
        start = end + 1;
        if (token.empty()) continue;
        if (core::equalsNoCase(token, "or") || token == "|") {
            joinNext = true;
            continue;
        }
        if (core::equalsNoCase(token, "and") || token == "&") {
            joinNext = false;
            continue;
        }
        if (!joinNext) {
            expression.m_groups.push_back({KeywordWord(std::string(token))});
        } else if (!expression.m_groups.empty()) {
            expression.m_groups.back().emplace_back(std::string(token));
        }
        // A word after a leading connector has no group to join and is dropped.
        joinNext = false;
    }
    return expression;
}

std::string KeywordExpression::render() const {
    std::string out;
    for (const auto& group : m_groups) {
        if (!out.empty()) out += ' ';
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (i) out += " or ";
            out += group[i].text();
        }
    }
    return out;
}

bool KeywordExpression::matches(std::string_view text) const {
    for (const auto& group : m_groups) {
        bool found = false;
        for (const KeywordWord& word : group) {
            if (word.occursIn(text)) {
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    return true;
}

std::vector<KeywordExpression::OrGroup> KeywordExpression::groups() const {
    std::vector<OrGroup> out;
    for (const auto& group : m_groups) {
        OrGroup words;
        for (const KeywordWord& word : group) words.push_back(word.text());
        out.push_back(std::move(words));
    }
    return out;
}

void KeywordExpression::appendGroup(const OrGroup& words) {
    std::vector<KeywordWord> group;
    for (const std::string& word : words)
        if (!word.empty()) group.emplace_back(word);
    if (!group.empty()) m_groups.push_back(std::move(group));
}

}  // namespace sorvikan::tools

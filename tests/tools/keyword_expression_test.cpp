#include "tools/keyword_expression.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../support/cp932_text.h"
#include "core/cp932.h"
#include "core/cp932_literal.h"
#include "tools/cp932_fold.h"

namespace sorvikan::tools {
namespace {

using namespace core::literals;
using Groups = std::vector<KeywordExpression::OrGroup>;

using test::sj;

TEST(KeywordExpression, ParsesAndRenders) {
    struct Case {
        std::string text;
        Groups groups;
        std::string rendered;
    };
    const Case cases[] = {
        {sj("なす or にんじん and 野菜"_sj),
         {{sj("なす"_sj), sj("にんじん"_sj)}, {sj("野菜"_sj)}},
         sj("なす or にんじん 野菜"_sj)},
        {"a b", {{"a"}, {"b"}}, "a b"},
        {"a | b | c", {{"a", "b", "c"}}, "a or b or c"},
        {"a or or b", {{"a", "b"}}, "a or b"},
        {"a or and b", {{"a"}, {"b"}}, "a b"},
        {"a | b c", {{"a", "b"}, {"c"}}, "a or b c"},
        {"  a   b  ", {{"a"}, {"b"}}, "a b"},
        {sj("or なす"_sj), {}, ""},
        {sj("なす or"_sj), {{sj("なす"_sj)}}, sj("なす"_sj)},
        {"a AND b Or c & d OR e", {{"a"}, {"b", "c"}, {"d", "e"}}, "a b or c d or e"},
        // The full-width bar and space are parts of words; only ASCII spaces separate.
        {sj("a ｜ b"_sj), {{"a"}, {sj("｜"_sj)}, {"b"}}, sj("a ｜ b"_sj)},
        {sj("a　b\tc"_sj), {{sj("a　b\tc"_sj)}}, sj("a　b\tc"_sj)},
        {"ore andy", {{"ore"}, {"andy"}}, "ore andy"},
        {"", {}, ""},
        {"| & OR and", {}, ""},
    };
    for (const Case& c : cases) {
        const KeywordExpression e = KeywordExpression::parse(c.text);
        EXPECT_EQ(e.groups(), c.groups) << core::cp932::toUtf8(c.text);
        EXPECT_EQ(e.render(), c.rendered) << core::cp932::toUtf8(c.text);
        EXPECT_EQ(e.isSet(), !c.groups.empty());
    }
}

TEST(KeywordExpression, Matches) {
    struct Case {
        std::string expression, text;
        bool match;
    };
    const Case cases[] = {
        {sj("なす or にんじん and 野菜"_sj), sj("にんじんと野菜のセット"_sj), true},
        {sj("なす or にんじん and 野菜"_sj), sj("なすの漬物"_sj), false},
        {sj("なす or にんじん and 野菜"_sj), sj("なす 野菜"_sj), true},
        // Kana type, letter case and width (within the word's byte length).
        {sj("かめら"_sj), sj("デジタルカメラ"_sj), true},
        {sj("カメラ"_sj), sj("でじたるかめら"_sj), true},
        {"abc", "xxABCxx", true},
        {sj("ＡＢＣ"_sj), sj("ａｂｃ"_sj), true},
        {"abc", sj("ａｂｃ"_sj), false},  // the full-width form is twice as long in bytes
        {sj("ｶﾒﾗ"_sj), sj("カメラ"_sj), false},
        {sj("aＢ"_sj), sj("Ａb"_sj), true},  // same byte length, width folded per character
        // Windows start on characters: "ア" is 83 41, so "A" is no match inside it.
        {"A", sj("ア"_sj), false},
        {"a", sj("アa"_sj), true},
        // The window is cut at the word's byte length; a character split at its end compares
        // as its lone lead byte.
        {sj("aア"_sj), sj("aア"_sj), true},
        {"ab", sj("aア"_sj), false},
        {"a\x83", sj("aア"_sj), true},
        {"a\x82", sj("aア"_sj), false},
        {"longer than text", "short", false},
        {"x", "", false},
        {"", "anything", true},  // no groups: every text
        {"a b", "ba", true},
        {"a b", "aa", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KeywordExpression::parse(c.expression).matches(c.text), c.match)
            << core::cp932::toUtf8(c.expression) << " in " << core::cp932::toUtf8(c.text);
    }
}

TEST(KeywordWord, EmptyNeverMatchesAndEveryPositionIsTried) {
    EXPECT_FALSE(KeywordWord("").occursIn("abc"));
    EXPECT_FALSE(KeywordWord("a").occursIn(""));
    // At the very end of the text, after double-byte characters.
    EXPECT_TRUE(KeywordWord("z").occursIn(sj("日本語z"_sj)));
    EXPECT_TRUE(KeywordWord(sj("語"_sj)).occursIn(sj("日本語"_sj)));
    // A lead byte at the end of the text stands alone.
    EXPECT_FALSE(KeywordWord(sj("語"_sj)).occursIn(sj("日本"_sj) + "\x8C"));
}

// The search skips ahead without stepping through every character; it must find exactly what
// stepping from character to character and comparing each window finds.
TEST(KeywordWord, FindsWhatCharacterByCharacterSteppingFinds) {
    auto stepping = [](std::string_view word, std::string_view text) {
        if (word.empty() || text.empty() || word.size() > text.size()) return false;
        for (std::size_t pos = 0; pos < text.size() - word.size() + 1;
             pos += core::cp932::isLeadByte(text[pos]) ? 2 : 1)
            if (equalIgnoringCaseKanaWidth(text.substr(pos, word.size()), word)) return true;
        return false;
    };
    // Bytes that make up hard cases: one-byte characters on both sides of 0x40, lead bytes,
    // trail bytes that look like letters, half-width kana, and the folded pairs among them.
    const std::string pieces[] = {"a",         "A",         "<",         " ",         "\x81",
                                  "\x82",      "\x83",      "Y",         "\xB8",      "\xBD",
                                  "\xDE",      sj("ず"_sj), sj("ズ"_sj), sj("ａ"_sj), sj("Ａ"_sj),
                                  sj("ヅ"_sj), sj("ｽﾞ"_sj)};
    std::mt19937 random(932);
    auto pick = [&](int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out += pieces[random() % std::size(pieces)];
        return out;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string text = pick(static_cast<int>(random() % 24));
        std::string word = pick(1 + static_cast<int>(random() % 3));
        // Often a piece of the text itself, possibly cut inside a character.
        if (random() % 2 && !text.empty()) {
            const std::size_t from = random() % text.size();
            word = text.substr(from, 1 + random() % 4);
        }
        ASSERT_EQ(KeywordWord(word).occursIn(text), stepping(word, text))
            << "word " << ::testing::PrintToString(word) << " text "
            << ::testing::PrintToString(text);
    }
}

TEST(KeywordExpression, AppendedGroupsSkipEmptyWords) {
    KeywordExpression e;
    e.appendGroup({"", ""});
    EXPECT_FALSE(e.isSet());
    e.appendGroup({"", "a", "b"});
    EXPECT_EQ(e.groups(), (Groups{{"a", "b"}}));
    EXPECT_TRUE(e.matches("xbx"));
}

}  // namespace
}  // namespace sorvikan::tools

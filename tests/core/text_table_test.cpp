#include "core/text_table.h"

#include <gtest/gtest.h>

#include "core/cp932.h"

namespace sorvikan::core {
namespace {

TEST(TextTable, NumberedTextsAreCp932) {
    EXPECT_EQ(cp932::toUtf8(text(20015)), "削除されたオークションです。");
    EXPECT_EQ(cp932::toUtf8(text(20037)),
              "\"__\"で始まるグループ名は指定できません。（予約グループ名）");
    EXPECT_EQ(cp932::toUtf8(text(20023)),
              "ウォッチリスト取得中にエラーが発生しました。\n\nエラーの詳細：\n");
    EXPECT_TRUE(text(1).empty());
}

TEST(TextTable, FormatsAndSplits) {
    EXPECT_EQ(cp932::toUtf8(textf(10048, 2, 5)), "予約（2分5秒前）");
    EXPECT_EQ(cp932::toUtf8(textf(10006, "x")), "ログイン失敗のため入札できませんでした。（x）");
    EXPECT_EQ(cp932::toUtf8(textPiece(10042, 0)), "YK");
    EXPECT_EQ(cp932::toUtf8(textPiece(10042, 3)), "み");
    EXPECT_EQ(cp932::toUtf8(textPiece(10042, 4)), "三");
    EXPECT_TRUE(textPiece(10042, 5).empty());
    EXPECT_EQ(cp932::toUtf8(textPiece(10014, 6)), "土");
}

}  // namespace
}  // namespace sorvikan::core

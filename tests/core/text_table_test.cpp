#include "core/text_table.h"

#include <gtest/gtest.h>

#include "core/cp932.h"
#include "core/frame_commands.h"

namespace sorvikan::core {
namespace {

TEST(TextTable, NumberedTextsAreCp932) {
    EXPECT_EQ(cp932::toUtf8(text(TextId::AuctionDeleted)), "削除されたオークションです。");
    EXPECT_EQ(cp932::toUtf8(text(TextId::ReservedGroupName)),
              "\"__\"で始まるグループ名は指定できません。（予約グループ名）");
    EXPECT_EQ(cp932::toUtf8(text(TextId::WatchListError)),
              "ウォッチリスト取得中にエラーが発生しました。\n\nエラーの詳細：\n");
    // Menu prompts are found by their command's number.
    EXPECT_EQ(commandPrompt(kShowAuctionListCommand), text(TextId::PromptShowList));
    EXPECT_TRUE(commandPrompt(1).empty());
}

TEST(TextTable, FormatsAndSplits) {
    EXPECT_EQ(cp932::toUtf8(textf(TextId::ReservedMinutes, 2, 5)), "予約（2分5秒前）");
    EXPECT_EQ(cp932::toUtf8(textf(TextId::BidLoginFailed, "x")),
              "ログイン失敗のため入札できませんでした。（x）");
    EXPECT_EQ(cp932::toUtf8(textPiece(TextId::PaymentMarks, 0)), "YK");
    EXPECT_EQ(cp932::toUtf8(textPiece(TextId::PaymentMarks, 3)), "み");
    EXPECT_EQ(cp932::toUtf8(textPiece(TextId::PaymentMarks, 4)), "三");
    EXPECT_TRUE(textPiece(TextId::PaymentMarks, 5).empty());
    EXPECT_EQ(cp932::toUtf8(textPiece(TextId::Weekdays, 6)), "土");
}

}  // namespace
}  // namespace sorvikan::core

/*
 * Tests the history combo box that keeps recent entries in a settings section named after its
 * owner plus "/HistoryComboBox", stored as NumItems and numbered Item001, Item002, and so on. load
 * reads the entries, skips empty ones, caps them at the box's limit, and either shows the newest
 * or keeps the current edit text. add puts a new entry first, removes only the last
 * case-insensitive match and keeps the edit text. save puts the edit text first and rewrites the
 * whole section. It also checks the edit length limit and a drop-down wider than the widest entry.
 */
#include <gtest/gtest.h>

#include <QLineEdit>

#include "core/memory_settings.h"
#include "core/text_table.h"
#include "ui/dialogs/history_combo_box.h"
#include "ui/qt_text.h"

using namespace sorvikan;
using ui::HistoryComboBox;

namespace {

const char* const kSection = "DlgSearchInside/IncKeywords/HistoryComboBox";

// Writes entries in the same layout the box reads, so a test can start from a known stored
// history.
void store(core::MemorySettings& settings, const std::vector<QString>& items) {
    settings.setInt(kSection, "NumItems", static_cast<int>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        settings.setString(kSection, core::formatText("Item%03d", static_cast<int>(i + 1)),
                           ui::toEngine(items[i]));
    }
}

TEST(DialogHistoryComboBox, LoadSkipsEmptyEntriesTrimsAndShowsTheNewest) {
    core::MemorySettings settings;
    store(settings, {QStringLiteral("なす or にんじん"), QString(), QStringLiteral("b"),
                     QStringLiteral("c")});
    // With a limit of 2, the four stored entries become the first two non-empty ones; the empty
    // second entry is skipped and "c" is dropped.
    HistoryComboBox box("DlgSearchInside/IncKeywords", 2);
    box.load(settings, true);
    EXPECT_EQ(box.entries(),
              (QStringList{QStringLiteral("なす or にんじん"), QStringLiteral("b")}));
    EXPECT_EQ(box.count(), 2);
    EXPECT_EQ(box.currentText(), QStringLiteral("なす or にんじん"));
    EXPECT_EQ(box.currentIndex(), 0);

    HistoryComboBox quiet("DlgSearchInside/IncKeywords", 30);
    quiet.setEditText(QStringLiteral("b"));
    // Passing false keeps the edit text "b", which selects the matching entry at index 1.
    quiet.load(settings, false);
    EXPECT_EQ(quiet.currentText(), QStringLiteral("b"));
    EXPECT_EQ(quiet.currentIndex(), 1);
}

TEST(DialogHistoryComboBox, AddReplacesACaseVariantAndKeepsTheEditText) {
    core::MemorySettings settings;
    store(settings, {QStringLiteral("Apple"), QStringLiteral("pear"), QStringLiteral("APPLE")});
    HistoryComboBox box("DlgSearchInside/IncKeywords", 3);
    box.load(settings, true);
    ASSERT_EQ(box.currentText(), QStringLiteral("Apple"));
    // Only the last equal entry goes; the edit field still shows what it showed.
    box.add(QStringLiteral("apple"));
    EXPECT_EQ(box.entries(), (QStringList{QStringLiteral("apple"), QStringLiteral("Apple"),
                                          QStringLiteral("pear")}));
    EXPECT_EQ(box.currentText(), QStringLiteral("Apple"));
    // Adding a fourth entry over a limit of 3 pushes "pear" off the end.
    box.add(QStringLiteral("fig"));
    EXPECT_EQ(box.entries(), (QStringList{QStringLiteral("fig"), QStringLiteral("apple"),
                                          QStringLiteral("Apple")}));
}

TEST(DialogHistoryComboBox, SaveAddsTheEditTextAndRewritesTheSection) {
    core::MemorySettings settings;
    store(settings, {QStringLiteral("old1"), QStringLiteral("old2"), QStringLiteral("old3")});
    HistoryComboBox box("DlgSearchInside/IncKeywords", 30);
    box.load(settings, false);
    box.setEditText(QStringLiteral("ＯＬＤ２ 野菜"));
    // Full-width "ＯＬＤ２" is not matched to "old2", so nothing is replaced and three stored entries
    // become four, with the new text as Item001 and old3 moved to Item004.
    EXPECT_EQ(box.save(settings, true), QStringLiteral("ＯＬＤ２ 野菜"));
    EXPECT_EQ(settings.getInt(kSection, "NumItems", -1), 4);
    EXPECT_EQ(ui::fromEngine(settings.getString(kSection, "Item001", "")),
              QStringLiteral("ＯＬＤ２ 野菜"));
    EXPECT_EQ(settings.getString(kSection, "Item004", ""), "old3");
    EXPECT_EQ(box.currentText(), QStringLiteral("ＯＬＤ２ 野菜"));

    box.clearHistory();
    EXPECT_EQ(box.count(), 0);
    box.save(settings, false);
    EXPECT_EQ(settings.getInt(kSection, "NumItems", -1), 0);
    // After an empty save the section keeps no items, so the read falls back to its default.
    EXPECT_EQ(settings.getString(kSection, "Item001", "gone"), "gone");
}

TEST(DialogHistoryComboBox, EditLimitAndDropDownWidth) {
    HistoryComboBox box("Owner", 30);
    box.resize(80, box.sizeHint().height());
    box.setEditLimit(200);
    box.lineEdit()->setText(QString(250, QLatin1Char('x')));
    // The 250 typed characters are cut to the limit of 200.
    EXPECT_EQ(box.currentText().size(), 200);
    const QString wide =
        QStringLiteral("とても長いキーワードの履歴がここにあります とても長いキーワード");
    box.add(wide);
    // The drop-down grows past the box's own 80-pixel width so the long entry fits, and it never
    // gets narrower than the box.
    EXPECT_GT(box.dropDownWidth(), box.fontMetrics().horizontalAdvance(wide));
    EXPECT_GE(box.dropDownWidth(), 80);
}

}  // namespace

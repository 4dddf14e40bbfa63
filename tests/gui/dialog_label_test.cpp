/*
 * Tests the colour picker combo box on its own and the label dialog that uses one picker per label
 * row. A named colour selects its fixed entry; any other colour goes to the custom entry, whose
 * colour is kept even after a named colour is picked later. The custom colour comes from a
 * replaceable static chooser function, so the fixture's destructor resets it. The dialog tests
 * load a sparse label table, edit it and check the filled-in table, the redraws and the list's
 * filter names, and they check that restoring defaults is discarded on Cancel and applied on OK.
 */
#include <QComboBox>
#include <QLineEdit>

#include "dialog_test_fixture.h"
#include "ui/command_ids.h"
#include "ui/dialogs/colour_picker_box.h"
#include "ui/dialogs/dlg_edit_label.h"
#include "ui/qt_text.h"

using namespace sorvikan;
using ui::ColourPickerBox;
using ui::DlgEditLabel;

namespace {

class DialogLabel : public dialogtest::DialogCommandTest {
protected:
    // The chooser is static and shared, so a chooser a test leaves behind would leak into later
    // tests; clearing it here prevents that.
    ~DialogLabel() override { ColourPickerBox::setChooser({}); }
};

TEST(DialogColourPicker, NamedColoursSelectTheirEntryOthersBecomeTheCustomOne) {
    struct Case {
        QColor colour;
        int index;
        QString text;
    };
    const Case cases[] = {
        {QColor(255, 0, 0), 0, QStringLiteral("赤")},
        {QColor(255, 153, 0), 3, QStringLiteral("オレンジ")},
        {QColor(163, 51, 153), 10, QStringLiteral("紫")},
        {QColor(255, 0, 255), 11, QStringLiteral("ピンク")},
        {QColor(1, 2, 3), ColourPickerBox::kCustomIndex, QStringLiteral("(その他の色・・・)")},
    };
    for (const Case& c : cases) {
        ColourPickerBox box;
        box.setColour(c.colour);
        EXPECT_EQ(box.currentIndex(), c.index) << c.text.toStdString();
        EXPECT_EQ(box.currentText(), c.text);
        EXPECT_EQ(box.colour(), c.colour);
    }
    ColourPickerBox box;
    box.setColour(QColor(1, 2, 3));
    EXPECT_EQ(box.customColour(), QColor(1, 2, 3));
    // A named colour afterwards leaves the custom colour as it was.
    box.setColour(QColor(0, 153, 0));
    EXPECT_EQ(box.currentIndex(), 5);
    EXPECT_EQ(box.customColour(), QColor(1, 2, 3));
    // A colour without a name is shown as hex: 10, 171, 255 give 0A, AB, FF.
    EXPECT_EQ(ColourPickerBox::entryText({}, QColor(10, 171, 255)), QStringLiteral("#0AABFF"));
}

TEST(DialogColourPicker, TheCustomEntryAsksStartingAtTheCustomColour) {
    ColourPickerBox box;
    box.setColour(QColor(1, 2, 3));
    QColor asked;
    // The fake chooser records the starting colour it was given and returns a fixed pick, so no
    // real colour dialog opens.
    ColourPickerBox::setChooser([&asked](const QColor& initial, QWidget*) -> std::optional<QColor> {
        asked = initial;
        return QColor(9, 8, 7);
    });
    box.setCurrentIndex(0);
    // Entry 0 was selected, yet chooseCustom still starts from the saved custom colour (1, 2, 3),
    // not from entry 0.
    box.chooseCustom();
    EXPECT_EQ(asked, QColor(1, 2, 3));
    EXPECT_EQ(box.currentIndex(), ColourPickerBox::kCustomIndex);
    EXPECT_EQ(box.colour(), QColor(9, 8, 7));

    ColourPickerBox::setChooser(
        [](const QColor&, QWidget*) -> std::optional<QColor> { return std::nullopt; });
    // A chooser that returns nothing (the user cancelled) leaves the previous custom colour in
    // place.
    box.chooseCustom();
    EXPECT_EQ(box.colour(), QColor(9, 8, 7));
    ColourPickerBox::setChooser({});
}

TEST_F(DialogLabel, RowsShowTheLabelsAndOkStoresNamesAndColours) {
    core::LabelTable labels;
    // clear empties the table first, so only labels 0, 1 and 3 are present and label 2 is missing.
    labels.clear();
    labels.append({0, 0, ""});
    labels.append({1, core::LabelTable::rgb(1, 2, 3), ui::toEngine(QStringLiteral("急ぎ"))});
    labels.append({3, core::LabelTable::rgb(0, 153, 0), "three"});
    m_doc.replaceLabels(labels);
    m_doc.setModified(false);
    item("a1").Label = 1;
    recordRedraws();
    run<DlgEditLabel>(ui::cmd::EditLabels, [](DlgEditLabel& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ラベル"));
        // rgb(1, 2, 3) has no name, so row 1 shows the custom entry.
        EXPECT_EQ(dialog.picker(1).currentIndex(), ColourPickerBox::kCustomIndex);
        EXPECT_EQ(dialog.picker(1).colour(), QColor(1, 2, 3));
        EXPECT_EQ(dialog.nameField(1).text(), QStringLiteral("急ぎ"));
        EXPECT_EQ(dialog.picker(3).currentText(), QStringLiteral("緑"));
        // Label 2 is not in the list's table: its row starts from the default label.
        EXPECT_EQ(dialog.nameField(2).text(), QStringLiteral("ラベル２"));
        dialog.picker(1).setColour(QColor(0, 191, 255));
        dialog.nameField(3).setText(QStringLiteral("あとで"));
        dialog.accept();
    });
    const core::LabelTable& stored = m_doc.labels();
    // After OK the table holds six entries numbered 0 to 5: the missing ones come from the
    // defaults and label 0 stays as given.
    ASSERT_EQ(stored.size(), 6u);
    EXPECT_EQ(stored[0], (core::LabelDef{0, 0, ""}));
    EXPECT_EQ(stored.find(1)->Colour, core::LabelTable::rgb(0, 191, 255));
    EXPECT_EQ(ui::fromEngine(stored.find(1)->Name), QStringLiteral("急ぎ"));
    EXPECT_EQ(ui::fromEngine(stored.find(3)->Name), QStringLiteral("あとで"));
    EXPECT_EQ(stored[2], core::LabelTable::defaults()[2]);
    EXPECT_EQ(stored[5].Number, 5);
    EXPECT_TRUE(m_doc.isModified());
    // A label change touches every row, so all three items are redrawn, not only a1, which carries
    // label 1.
    EXPECT_EQ(m_redrawn, (std::vector<std::string>{"a1", "b2", "c3"}));
    // The list's label filter offers the new names.
    bool offered = false;
    for (QComboBox* box : m_window->findChildren<QComboBox*>()) {
        offered = offered || box->findText(QStringLiteral("3.あとで を表示")) >= 0;
    }
    EXPECT_TRUE(offered);
}

TEST_F(DialogLabel, DefaultsThenCancelLeavesTheLabelsAndDefaultsThenOkRestoresThem) {
    core::LabelTable labels;
    labels.clear();
    labels.append({1, core::LabelTable::rgb(1, 2, 3), "mine"});
    m_doc.replaceLabels(labels);
    m_doc.setModified(false);
    run<DlgEditLabel>(ui::cmd::EditLabels, [](DlgEditLabel& dialog) {
        dialog.restoreDefaults();
        EXPECT_EQ(dialog.nameField(1).text(), QStringLiteral("ラベル１"));
        EXPECT_EQ(dialog.picker(1).currentText(), QStringLiteral("赤"));
        dialog.reject();
    });
    EXPECT_EQ(m_doc.labels(), labels);
    EXPECT_FALSE(m_doc.isModified());

    run<DlgEditLabel>(ui::cmd::EditLabels, [](DlgEditLabel& dialog) {
        dialog.restoreDefaults();
        dialog.accept();
    });
    // Restoring defaults and then pressing OK replaces the whole table with the default one.
    EXPECT_EQ(m_doc.labels(), core::LabelTable::defaults());
}

}  // namespace

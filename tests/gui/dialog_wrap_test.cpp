// Dialogs with long texts wrap them: nothing is cut off and nothing is drawn over anything
// else.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>

#include "core/memory_settings.h"
#include "ui/bidding/account_dialogs.h"
#include "ui/dialogs/dlg_option.h"
#include "ui/panels/group_dialogs.h"
#include "ui/wrapped_check_box.h"

using namespace sorvikan;

namespace {

// The dialog's leaf widgets as laid out: each within the dialog, none over another, every text
// shown whole at its width.
void expectLaidOutWithoutClipping(QWidget& dialog) {
    // A leaf is a visible widget with no child widgets. Containers are left out so that a frame is
    // not counted as overlapping the widgets inside it.
    QList<QWidget*> leaves;
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
        if (!child->isVisible() || !child->findChildren<QWidget*>().isEmpty()) continue;
        leaves << child;
    }
    // More than four leaves are required, so a dialog that is empty or was never laid out cannot
    // pass trivially.
    ASSERT_GT(leaves.size(), 4);
    const QRect inside = dialog.rect();
    for (QWidget* leaf : leaves) {
        // The leaf's rectangle in the dialog's coordinates, found by mapping its top-left corner.
        const QRect at(leaf->mapTo(&dialog, QPoint(0, 0)), leaf->size());
        EXPECT_TRUE(inside.contains(at)) << leaf->metaObject()->className();
        if (auto* label = qobject_cast<QLabel*>(leaf)) {
            // The mnemonic's marker is not drawn.
            const QString text = QString(label->text()).remove(QLatin1Char('&'));
            // A wrapping label passes when it is at least as tall as its text needs at its current
            // width. A label that does not wrap must be at least as wide as its text.
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << text.toStdString();
            } else {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width())
                    << text.toStdString();
            }
        }
        if (auto* button = qobject_cast<QAbstractButton*>(leaf);
            button && !button->text().isEmpty()) {
            EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width())
                << button->text().toStdString();
        }
        // Every pair is compared in both orders, so one overlap is reported twice, once from each
        // side.
        for (QWidget* other : leaves) {
            if (other == leaf) continue;
            const QRect there(other->mapTo(&dialog, QPoint(0, 0)), other->size());
            EXPECT_FALSE(at.intersects(there))
                << leaf->metaObject()->className() << " over " << other->metaObject()->className();
        }
    }
}

TEST(DialogWrapTest, WinLimitDialogWrapsItsTexts) {
    core::MemorySettings settings;
    ui::DlgMaxBuyItems dialog(settings, 2, false);
    dialog.show();
    QApplication::processEvents();
    expectLaidOutWithoutClipping(dialog);
    // A picture for people to look at, with SORVIKAN_SHOTS_DIR set.
    if (const QString folder = qEnvironmentVariable("SORVIKAN_SHOTS_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        dialog.grab().save(QDir(folder).filePath(QStringLiteral("win_limit_dialog.png")));
    }
    // The long check box text is a wrapped label; a click on it ticks the box.
    ui::WrappedCheckBox* wrapped = nullptr;
    // Walks all descendants; if there were several wrapped check boxes, the last one found would
    // be kept.
    for (QWidget* child : dialog.findChildren<QWidget*>())
        if (auto* found = dynamic_cast<ui::WrappedCheckBox*>(child)) wrapped = found;
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(&wrapped->box(), &dialog.countLeadingBox());
    // Taller than one line plus two pixels, which shows that the text really wrapped onto a second
    // line.
    EXPECT_GT(wrapped->label().height(), wrapped->label().fontMetrics().height() + 2);
    // Only a release is sent, with no press before it, so the test expects the release alone to
    // tick the box.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&wrapped->label(), &release);
    EXPECT_TRUE(dialog.countLeadingBox().isChecked());
}

TEST(DialogWrapTest, SmallDialogsShowTheirTextsWhole) {
    core::MemorySettings settings;
    {
        ui::DlgOption dialog(ui::OptionValues{}, settings);
        dialog.show();
        QApplication::processEvents();
        // Tags any failure from the shared helper with the dialog it came from.
        SCOPED_TRACE("options");
        expectLaidOutWithoutClipping(dialog);
    }
    {
        // A dialog with short field values, so that only its own fixed texts decide whether
        // anything is clipped.
        ui::DlgEditUserId dialog(QStringLiteral("id"), QStringLiteral("pw"), settings);
        dialog.show();
        QApplication::processEvents();
        SCOPED_TRACE("account");
        expectLaidOutWithoutClipping(dialog);
    }
}

}  // namespace

/*
 * Tests the options dialog's mapping between its three thumbnail buttons and the two stored
 * thumbnail flags, and its full cycle with the list's date and time-left styles, the browser
 * choice and the notification box. Reading is lossy: whenever HandleThumbnail is off the choice is
 * FetchNone, and writing FetchNone always stores the second flag as 1. Opening and cancelling
 * leaves the stored options as they were, while OK applies the styles to the list model, redraws
 * it and writes every option to the settings.
 */
#include <QCheckBox>
#include <QRadioButton>

#include "dialog_test_fixture.h"
#include "site/thumbnail_options.h"
#include "ui/command_ids.h"
#include "ui/dialogs/dlg_option.h"

using namespace sorvikan;
using ui::DlgOption;

namespace {

class DialogOptions : public dialogtest::DialogCommandTest {};

TEST(DialogOptionsMapping, ThumbnailButtonsAndFlags) {
    struct Case {
        bool handle, outside;
        DlgOption::ThumbnailChoice choice;
    };
    // Reading: HandleThumbnail 0 wins whatever the other flag says.
    const Case reading[] = {{true, true, DlgOption::FetchAll},
                            {true, false, DlgOption::OnlyInsideSite},
                            {false, true, DlgOption::FetchNone},
                            {false, false, DlgOption::FetchNone}};
    for (const Case& c : reading) {
        EXPECT_EQ(DlgOption::choiceOf({c.handle, c.outside}), c.choice) << c.handle << c.outside;
    }
    // Only three choices exist, so {false, false} never comes back from writing; FetchNone writes
    // {false, true}.
    const Case writing[] = {{true, true, DlgOption::FetchAll},
                            {true, false, DlgOption::OnlyInsideSite},
                            {false, true, DlgOption::FetchNone}};
    for (const Case& c : writing) {
        const site::ThumbnailOptions flags = DlgOption::flagsOf(c.choice);
        EXPECT_EQ(flags.HandleThumbnail, c.handle) << c.choice;
        EXPECT_EQ(flags.OutOfYahooThumbnail, c.outside) << c.choice;
    }
}

TEST_F(DialogOptions, StartsFromTheListAndTheStoredOptions) {
    // Date-end style 1 and time-left style 0 should preselect those buttons, showing that the
    // dialog starts from the list model and not from settings.
    m_window->model().setStyles(1, 0);
    m_settings.setInt("MainView", "IeAsNewInstance", 1);
    site::writeThumbnailOptions(m_settings, {false, false});
    run<DlgOption>(ui::cmd::Options, [](DlgOption& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("オプション"));
        EXPECT_TRUE(dialog.dateEndButton(1).isChecked());
        EXPECT_TRUE(dialog.timeLeftButton(0).isChecked());
        EXPECT_TRUE(dialog.browserButton(1).isChecked());
        EXPECT_TRUE(dialog.thumbnailButton(DlgOption::FetchNone).isChecked());
        EXPECT_EQ(dialog.thumbnailButton(DlgOption::OnlyInsideSite).text(),
                  QStringLiteral("オークションの外にある画像は取得しない"));
        dialog.reject();
    });
    EXPECT_EQ(m_window->model().dateEndStyle(), 1);
    // Cancel does not rewrite the flags, so {false, false} stays as stored rather than becoming
    // the {0, 1} that FetchNone would write.
    EXPECT_EQ(m_settings.getInt("Option", "HandleThumbnail", -1), 0);
    EXPECT_EQ(m_settings.getInt("Option", "OutOfYahooThumbnail", -1), 0);
}

TEST_F(DialogOptions, OkAppliesTheStylesAndStoresEveryOption) {
    site::writeThumbnailOptions(m_settings, {true, false});
    recordRedraws();
    run<DlgOption>(ui::cmd::Options, [](DlgOption& dialog) {
        EXPECT_TRUE(dialog.thumbnailButton(DlgOption::OnlyInsideSite).isChecked());
        dialog.dateEndButton(1).setChecked(true);
        dialog.timeLeftButton(1).setChecked(true);
        dialog.browserButton(1).setChecked(true);
        dialog.thumbnailButton(DlgOption::FetchNone).setChecked(true);
        // With no Notifications value stored, the box starts checked.
        EXPECT_TRUE(dialog.notificationsBox().isChecked());  // on until switched off
        dialog.notificationsBox().setChecked(false);
        dialog.accept();
    });
    EXPECT_EQ(m_settings.getInt("Option", "Notifications", -1), 0);
    EXPECT_EQ(m_window->model().dateEndStyle(), 1);
    EXPECT_EQ(m_window->model().timeLeftStyle(), 1);
    // Changing the styles redraws the list.
    EXPECT_FALSE(m_redrawn.empty());
    EXPECT_EQ(m_settings.getInt("MainList", "DateEndStyle", -1), 1);
    EXPECT_EQ(m_settings.getInt("MainList", "TimeLeftStyle", -1), 1);
    EXPECT_EQ(m_settings.getInt("MainView", "IeAsNewInstance", -1), 1);
    // "画像を取得しない" stores 0 and 1, whatever the second flag held.
    EXPECT_EQ(m_settings.getInt("Option", "HandleThumbnail", -1), 0);
    EXPECT_EQ(m_settings.getInt("Option", "OutOfYahooThumbnail", -1), 1);

    // A second round checks that each option switches back the other way and that the
    // notifications box reopens unchecked, as last saved.
    run<DlgOption>(ui::cmd::Options, [](DlgOption& dialog) {
        dialog.browserButton(0).setChecked(true);
        dialog.thumbnailButton(DlgOption::OnlyInsideSite).setChecked(true);
        EXPECT_FALSE(dialog.notificationsBox().isChecked());
        dialog.notificationsBox().setChecked(true);
        dialog.accept();
    });
    EXPECT_EQ(m_settings.getInt("Option", "Notifications", -1), 1);
    EXPECT_EQ(m_settings.getInt("MainView", "IeAsNewInstance", -1), 0);
    EXPECT_EQ(m_settings.getInt("Option", "HandleThumbnail", -1), 1);
    EXPECT_EQ(m_settings.getInt("Option", "OutOfYahooThumbnail", -1), 0);
}

}  // namespace

#include <QCheckBox>
#include <QRadioButton>

#include "dialog_test_fixture.h"
#include "site/thumbnail_options.h"
#include "ui/command_ids.h"
#include "ui/dialogs/options_dialog.h"

using namespace sorvikan;
using ui::OptionsDialog;

namespace {

class DialogOptions : public dialogtest::DialogCommandTest {};

TEST(DialogOptionsMapping, ThumbnailButtonsAndFlags) {
    struct Case {
        bool handle, outside;
        OptionsDialog::ThumbnailChoice choice;
    };
    // Reading: HandleThumbnail 0 wins whatever the other flag says.
    const Case reading[] = {{true, true, OptionsDialog::FetchAll},
                            {true, false, OptionsDialog::OnlyInsideSite},
                            {false, true, OptionsDialog::FetchNone},
                            {false, false, OptionsDialog::FetchNone}};
    for (const Case& c : reading) {
        EXPECT_EQ(OptionsDialog::choiceOf({c.handle, c.outside}), c.choice)
            << c.handle << c.outside;
    }
    const Case writing[] = {{true, true, OptionsDialog::FetchAll},
                            {true, false, OptionsDialog::OnlyInsideSite},
                            {false, true, OptionsDialog::FetchNone}};
    for (const Case& c : writing) {
        const site::ThumbnailOptions flags = OptionsDialog::flagsOf(c.choice);
        EXPECT_EQ(flags.HandleThumbnail, c.handle) << c.choice;
        EXPECT_EQ(flags.OutOfYahooThumbnail, c.outside) << c.choice;
    }
}

TEST_F(DialogOptions, StartsFromTheListAndTheStoredOptions) {
    m_window->model().setStyles(1, 0);
    m_settings.setInt("MainView", "IeAsNewInstance", 1);
    site::writeThumbnailOptions(m_settings, {false, false});
    run<OptionsDialog>(ui::cmd::Options, [](OptionsDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("オプション"));
        EXPECT_TRUE(dialog.dateEndButton(1).isChecked());
        EXPECT_TRUE(dialog.timeLeftButton(0).isChecked());
        EXPECT_TRUE(dialog.browserButton(1).isChecked());
        EXPECT_TRUE(dialog.thumbnailButton(OptionsDialog::FetchNone).isChecked());
        EXPECT_EQ(dialog.thumbnailButton(OptionsDialog::OnlyInsideSite).text(),
                  QStringLiteral("オークションの外にある画像は取得しない"));
        dialog.reject();
    });
    EXPECT_EQ(m_window->model().dateEndStyle(), 1);
    EXPECT_EQ(m_settings.getInt("Option", "HandleThumbnail", -1), 0);
    EXPECT_EQ(m_settings.getInt("Option", "OutOfYahooThumbnail", -1), 0);
}

TEST_F(DialogOptions, OkAppliesTheStylesAndStoresEveryOption) {
    site::writeThumbnailOptions(m_settings, {true, false});
    recordRedraws();
    run<OptionsDialog>(ui::cmd::Options, [](OptionsDialog& dialog) {
        EXPECT_TRUE(dialog.thumbnailButton(OptionsDialog::OnlyInsideSite).isChecked());
        dialog.dateEndButton(1).setChecked(true);
        dialog.timeLeftButton(1).setChecked(true);
        dialog.browserButton(1).setChecked(true);
        dialog.thumbnailButton(OptionsDialog::FetchNone).setChecked(true);
        EXPECT_TRUE(dialog.notificationsBox().isChecked());  // on until switched off
        dialog.notificationsBox().setChecked(false);
        dialog.accept();
    });
    EXPECT_EQ(m_settings.getInt("Option", "Notifications", -1), 0);
    EXPECT_EQ(m_window->model().dateEndStyle(), 1);
    EXPECT_EQ(m_window->model().timeLeftStyle(), 1);
    EXPECT_FALSE(m_redrawn.empty());
    EXPECT_EQ(m_settings.getInt("MainList", "DateEndStyle", -1), 1);
    EXPECT_EQ(m_settings.getInt("MainList", "TimeLeftStyle", -1), 1);
    EXPECT_EQ(m_settings.getInt("MainView", "IeAsNewInstance", -1), 1);
    // "画像を取得しない" stores 0 and 1, whatever the second flag held.
    EXPECT_EQ(m_settings.getInt("Option", "HandleThumbnail", -1), 0);
    EXPECT_EQ(m_settings.getInt("Option", "OutOfYahooThumbnail", -1), 1);

    run<OptionsDialog>(ui::cmd::Options, [](OptionsDialog& dialog) {
        dialog.browserButton(0).setChecked(true);
        dialog.thumbnailButton(OptionsDialog::OnlyInsideSite).setChecked(true);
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

/*
 * Checks that installQtTranslations gives Qt's own dialogs their Japanese texts. When the
 * catalogue folder holds no catalogue, it must return null, keep the English texts and name the
 * package to install in its error. Installed wraps one installation around a single test and takes
 * the translator away again afterwards.
 */
#include "app/qt_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTranslator>

using namespace sorvikan;

namespace {

// Qt's own texts only for the length of one test: the other tests read Qt's English ones.
struct Installed {
    // Uses the default catalogue folder; on failure translator stays null and error holds the
    // reason.
    Installed() { translator = app::installQtTranslations(*QCoreApplication::instance(), &error); }
    ~Installed() {
        // A failed install left nothing in the application to take out.
        if (!translator) return;
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
    QTranslator* translator = nullptr;
    QString error;
};

TEST(QtTranslationsTest, StandardButtonsAndFileDialogSpeakJapanese) {
    const Installed installed;
    // A machine without the catalogue skips the test rather than failing it, giving error as the
    // reason.
    if (!installed.translator) GTEST_SKIP() << installed.error.toStdString();
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));

    QFileDialog dialog(nullptr);
    // The non-native dialog is built from Qt widgets, so its buttons can be found as QPushButton
    // children.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    QStringList texts;
    for (const QPushButton* button : buttons) texts << button->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("キャンセル"))) << texts.join(u'|').toStdString();
    EXPECT_FALSE(texts.contains(QStringLiteral("Cancel")));
}

TEST(QtTranslationsTest, MissingCatalogueKeepsEnglishAndSaysWhichPackage) {
    const QTemporaryDir empty;
    QString error;
    // The empty temporary folder serves as the catalogue folder, so nothing can be loaded.
    EXPECT_EQ(app::installQtTranslations(*QCoreApplication::instance(), &error, empty.path()),
              nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("qt6-translations-l10n")));
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Yes | QMessageBox::No);
    // No translator was installed, so the button keeps Qt's English text with its mnemonic.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("&Yes"));
}

}  // namespace

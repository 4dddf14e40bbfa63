/*
 * Loads Qt's own Japanese catalogue into a translator parented to the application and installs it.
 * When the load fails, the translator is deleted at once so nothing stays attached, and the caller
 * gets null plus the reason.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace sorvikan::app {

QTranslator* installQtTranslations(QCoreApplication& app, QString* error, const QString& folder) {
    const QString where =
        folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : folder;
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_ja"), where)) {
        if (error)
            *error = QStringLiteral("Qt's Japanese texts (qtbase_ja.qm) are not in ") + where +
                     QStringLiteral(" (Debian: qt6-translations-l10n)");
        delete translator;
        return nullptr;
    }
    QCoreApplication::installTranslator(translator);
    return translator;
}

}  // namespace sorvikan::app

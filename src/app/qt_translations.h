#pragma once

// Qt's own texts (the buttons of message boxes, the file dialogs) in Japanese, like the rest of
// the program, whatever the desktop's language.

#include <QString>

class QCoreApplication;
class QTranslator;

namespace sorvikan::app {

// Loads Qt's Japanese catalogue from `folder` (Qt's own translations folder when empty) and
// installs it on the application, which owns it. Null when the catalogue is not there (Qt's
// English texts stay); the reason goes to `error`.
QTranslator* installQtTranslations(QCoreApplication& app, QString* error = nullptr,
                                   const QString& folder = {});

}  // namespace sorvikan::app

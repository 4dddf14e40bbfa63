#pragma once

// The settings store over QSettings: the per-user native store under "Sorvi-kan" and the
// program's title, or an INI file named on the command line. Engine strings are CP932; the
// store holds UTF-8, so they are converted here and nowhere else.

#include <QSettings>
#include <QString>
#include <memory>

#include "core/settings.h"

namespace sorvikan::app {

class QtSettings : public core::Settings {
public:
    // The per-user store of the program, shared with the companion.
    QtSettings();
    // An INI file (--config FILE).
    explicit QtSettings(const QString& iniPath);

    int getInt(std::string_view section, std::string_view key, int defaultValue) const override;
    std::string getString(std::string_view section, std::string_view key,
                          std::string_view defaultValue) const override;
    void setInt(std::string_view section, std::string_view key, int value) override;
    void setString(std::string_view section, std::string_view key, std::string_view value) override;
    void removeSection(std::string_view section) override;

    // Writes pending changes and takes in what other copies of the program wrote meanwhile.
    void sync();
    // The file behind the store; the instance lock lives next to it.
    QString fileName() const;

    static QString organisationName();
    static QString applicationName();

private:
    std::unique_ptr<QSettings> m_settings;
};

}  // namespace sorvikan::app

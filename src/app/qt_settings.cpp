/*
 * Adapts the engine's section-and-key settings interface to QSettings, turning each pair into a
 * "section/key" path and converting CP932 strings to UTF-8 on the way in and back on the way out.
 * The default constructor picks the per-user store by organisation and application name; the other
 * reads and writes the given INI file. Reads return the caller's default when the key is absent
 * or, for integers, not a number.
 */
#include "app/qt_settings.h"

#include "core/cp932.h"

namespace sorvikan::app {

namespace {

// Example: section "Main" and key "Width" become "Main/Width", using QSettings' group separator.
QString keyPath(std::string_view section, std::string_view key) {
    // Section and key names are ASCII, but a CP932 name must not turn into mojibake either.
    return QString::fromStdString(core::cp932::toUtf8(section)) + QLatin1Char('/') +
           QString::fromStdString(core::cp932::toUtf8(key));
}

}  // namespace

QString QtSettings::organisationName() {
    return QStringLiteral("Sorvi-kan");
}
QString QtSettings::applicationName() {
    return QStringLiteral("!!クォルバ!!ソルビカン");
}

namespace {

// The registry on Windows; elsewhere the INI file the companion reads too
// (~/.config/Sorvi-kan/<title>.ini), not Qt's native ".conf".
QSettings::Format storeFormat() {
#ifdef Q_OS_WIN
    return QSettings::NativeFormat;
#else
    return QSettings::IniFormat;
#endif
}

}  // namespace

QtSettings::QtSettings()
    : m_settings(std::make_unique<QSettings>(storeFormat(), QSettings::UserScope,
                                             organisationName(), applicationName())) {}

QtSettings::QtSettings(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

int QtSettings::getInt(std::string_view section, std::string_view key, int defaultValue) const {
    const QVariant value = m_settings->value(keyPath(section, key));
    if (!value.isValid()) return defaultValue;
    bool ok = false;
    // A stored value that is not a number, such as "abc", yields defaultValue rather than 0.
    const int result = value.toInt(&ok);
    return ok ? result : defaultValue;
}

std::string QtSettings::getString(std::string_view section, std::string_view key,
                                  std::string_view defaultValue) const {
    const QVariant value = m_settings->value(keyPath(section, key));
    if (!value.isValid()) return std::string(defaultValue);
    // A key that is present but empty returns an empty string, not the default.
    return core::cp932::fromUtf8(value.toString().toStdString());
}

void QtSettings::setInt(std::string_view section, std::string_view key, int value) {
    m_settings->setValue(keyPath(section, key), value);
}

void QtSettings::setString(std::string_view section, std::string_view key, std::string_view value) {
    m_settings->setValue(keyPath(section, key), QString::fromStdString(core::cp932::toUtf8(value)));
}

void QtSettings::removeSection(std::string_view section) {
    // Removing the bare section path drops every key stored under that group.
    m_settings->remove(QString::fromStdString(core::cp932::toUtf8(section)));
}

void QtSettings::sync() {
    m_settings->sync();
}

QString QtSettings::fileName() const {
    return m_settings->fileName();
}

}  // namespace sorvikan::app

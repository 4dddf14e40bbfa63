/*
 * Converts between engine CP932 byte strings and QString through UTF-8 with the core cp932
 * routines; uiText converts a string-table entry.
 */
#include "ui/qt_text.h"

#include "core/cp932.h"
#include "core/text_table.h"

namespace sorvikan::ui {

QString fromEngine(std::string_view cp932) {
    return QString::fromStdString(core::cp932::toUtf8(cp932));
}

std::string toEngine(const QString& text) {
    return core::cp932::fromUtf8(text.toStdString());
}

QString uiText(core::TextId id) {
    return fromEngine(core::text(id));
}

}  // namespace sorvikan::ui

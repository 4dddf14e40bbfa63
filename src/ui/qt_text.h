#pragma once

// Engine text is CP932; Qt text is UTF-16. Every window converts at this one edge.

#include <QString>
#include <string>
#include <string_view>

#include "core/text_table.h"

namespace sorvikan::ui {

QString fromEngine(std::string_view cp932);
// Characters CP932 cannot hold become '?'.
std::string toEngine(const QString& text);
// A numbered text of the string table.
QString uiText(core::TextId id);

}  // namespace sorvikan::ui

#pragma once

#include <QIcon>

namespace sorvikan::app {

// The program's icon (a gavel on the instance-blue square), drawn so the program needs no
// picture files at run time; the installed desktop icon is the same drawing as SVG.
QIcon applicationIcon();

}  // namespace sorvikan::app

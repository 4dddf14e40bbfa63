#include <gtest/gtest.h>

#include <QApplication>

#include "ui/dialog_runner.h"
#include "ui/message_box.h"

// Widgets and queued calls need an application object; the tests run without a display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sorvikan::ui::MessageBox::setUnattended(true);
    sorvikan::ui::DialogRunner::setUnattended(true);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

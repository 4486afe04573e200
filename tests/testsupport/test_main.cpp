// Test entry point: a headless QApplication with the program's dialogs, then GoogleTest.
#include "platform/ui/dialogs.h"
#include "testsupport/test_main_setup.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testsupport::PrepareTestProcess();
    QApplication app(argc, argv);
    QApplication::setApplicationName("MvPagos");
    ui::UseQtDialogs();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

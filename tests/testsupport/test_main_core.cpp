// Test entry point of a program that tests Qt Core code alone: a
// QCoreApplication, then GoogleTest.
#include "testsupport/test_main_setup.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testsupport::PrepareTestProcess();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("MvPagos");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

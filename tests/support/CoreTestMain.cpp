// The main of core_tests: the same sandbox as every test process, and only Qt Core's application
// object (a tag test runs an independent reader through QProcess); the core units draw nothing.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "tests/support/TestSandbox.h"

int main(int argc, char** argv)
{
    MakeTestSandbox();
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

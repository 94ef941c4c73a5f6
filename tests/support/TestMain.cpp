/*
 * Runs all tests in a fresh sandbox, with offscreen Qt and dummy audio unless already set, and
 * curl initialised first.
 */
#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "platform/toolkit/ToolkitApplication.h"
#include "tests/support/TestSandbox.h"

int main(int argc, char** argv)
{
    MakeTestSandbox();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    curl_global_init(CURL_GLOBAL_DEFAULT);
    ::testing::InitGoogleTest(&argc, argv);
    ToolkitApplication app(argc, argv);
    // A test closing its last window must not end the application.
    QApplication::setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}

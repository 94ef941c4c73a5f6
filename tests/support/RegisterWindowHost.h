#pragma once

#include <functional>

#include <QTimer>
#include <gtest/gtest.h>

#include "service/ListPageControls.h"
#include "service/RegisterWindow.h"
#include "tests/support/ClickButton.h"
#include "tests/support/Wait.h"

// Clicks "注册账号" and runs the scenario inside the registration window's own loop; the window
// is then closed, which ends the click's handler.
inline void InRegisterWindow(const std::function<void()>& scenario)
{
    bool ran = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(WaitUntil([] { return RegisterWindowOpen() && IsBuilt(SubmitRegisterButton); }));
        scenario();
        ran = true;
        RegisterWindow.Close();
    });
    ClickButton(RegisterLink);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(RegisterWindowOpen());
}

#pragma once

#include <gtest/gtest.h>

#include "service/ListPageViews.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/MainWindowHost.h"
#include "tools/fake-service/FakeService.h"

// The main window as start-up leaves it, against the fake, with the list page open as
// "播放列表" opens it and the likes tab on show (the login box while logged out).
class LikesViewTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_GT(StartFakeForAllHosts(fake), 0);
        ShowTestMainWindow();
        ToggleListPage();
        ShowLikesView();
    }
    void TearDown() override { fake.Stop(); }

    FakeService fake;
};

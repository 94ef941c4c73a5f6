#pragma once

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

// The program leaves with _Exit so that detached workers never race the globals' destructors;
// tests that start the player leave the same way once every test has run.
class LeaveLikeTheProgram : public ::testing::Environment
{
  public:
    void TearDown() override
    {
        std::fflush(nullptr);
        std::_Exit(::testing::UnitTest::GetInstance()->Passed() ? 0 : 1);
    }
};
inline const bool LeaveLikeTheProgramRegistered = (::testing::AddGlobalTestEnvironment(new LeaveLikeTheProgram), true);

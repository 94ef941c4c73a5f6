#pragma once

#include <string>

#include "common/Cookies.h"
#include "service/AccountCookies.h"
#include "service/AccountState.h"
#include "service/MusicApiRequests.h"

// The fake service's test account (tools/fake-service/FakeCatalogue.cpp).
inline constexpr const char* FakeTestPhone = "13800000001";
inline constexpr const char* FakeTestPassword = "lumo2015";
inline constexpr const char* FakeTestSession = "sess-13800000001";

// Logs the test account in through the login request, as a login does, and marks the listener
// logged in. Whether the fake handed out its session cookie.
inline bool LogInToFake()
{
    RequestLogin(FakeTestPhone, FakeTestPassword);
    const bool session = ReadCookieText(LoginCookie).find(FakeTestSession) != std::string::npos;
    LoggedIn = session ? 1 : 0;
    return session;
}

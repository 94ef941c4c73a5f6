#pragma once

#include <string>

#include "common/Cookies.h"
#include "service/AccountCookies.h"
#include "service/AccountState.h"
#include "service/MusicApiRequests.h"
#include "tools/fake-service/FakeCatalogue.h"

// The session cookie value the fake hands the test account (FakeTestPhone) at login.
inline const std::string FakeTestSession = std::string("sess-") + FakeTestPhone;

// Logs the test account in through the login request, as a login does, and marks the listener
// logged in. Whether the fake handed out its session cookie.
inline bool LogInToFake()
{
    RequestLogin(FakeTestPhone, FakeTestPassword);
    const bool session = ReadCookieText(LoginCookie).find(FakeTestSession) != std::string::npos;
    LoggedIn = session ? 1 : 0;
    return session;
}

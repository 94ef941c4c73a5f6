#pragma once

#include <string>

// The account's cookie texts: pairs of a name, "=" and a value joined by "; ".
// HttpRequest reads and stores them under the cookie lock (CookieLock); elsewhere
// use ReadCookieText / StoreCookieText.

// The session of the logged-in listener, set by the login reply.
extern std::string LoginCookie;

// The registration session, set by the verification-code reply.
extern std::string RegisterCookie;

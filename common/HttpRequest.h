#pragma once

#include <string>

#include "common/Cookies.h"
#include "common/TextBetween.h"
#include "common/UrlParts.h"
#include "common/Utf8ToGbkText.h"

// Sends one blocking HTTP/1.1 request and returns the reply body, empty on any failure.
// A null pointer is an argument not given. method: 0 GET, 1 POST, 2 HEAD (others GET).
// cookies: sent as "Cookie: " and merged with the reply cookies afterwards (given = merge
// runs even when its text is empty; none when StoreCookieText replaced it meanwhile).
// replyCookies: the reply's name=value pairs joined by "; ". headers: extra lines separated
// by CR LF, completed in place with the default lines. rawHeaders: the reply's status line
// and header lines. bodyBytes: when not empty, the body sent instead of body. proxy:
// "host:port", "" connects directly. maxBodyBytes: the cap of this kind of reply, when lower
// than the limit in force (0: that limit). Texts are GBK bytes.
// Shared cookie texts (LoginCookie, RegisterCookie) are read and stored under CookieLock().
std::string HttpRequest(const std::string& url, int method = 0, const std::string& body = "",
                        std::string* cookies = nullptr, std::string* replyCookies = nullptr,
                        std::string* headers = nullptr, std::string* rawHeaders = nullptr, bool noRedirect = false,
                        std::string* bodyBytes = nullptr, const std::string& proxy = "", long long maxBodyBytes = 0);

// The body cap of a text reply (JSON from the music service, the server script and the lyrics
// service, and lyrics themselves): the largest real one, a list page or a song's comments,
// is some hundred kilobytes. A reply parsed whole costs several times its size.
inline constexpr long long TextReplyCap = 4LL * 1024 * 1024;

// How many requests of this process are under way: a caller that only sees a failed request
// as nothing happening can wait for its end.
int HttpRequestsInFlight();

// The time and size limits every request runs under.
struct HttpLimits
{
    long connectTimeoutMs = 15000;               // connect (resolve included) gives up after this
    long stallMs = 30000;                        // no byte moving (or under 1 byte/s) this long fails it
    long long maxBodyBytes = 32LL * 1024 * 1024; // a longer reply body fails the request
    long replyDeadlineMs = 20000;                // the whole request, however its bytes trickle in
    long pictureDeadlineMs = 60000;              // the same for a reply whose Content-Type is image/*
};

// The limits in force: the defaults, overridden by LUMO_HTTP_CONNECT_TIMEOUT_MS,
// LUMO_HTTP_STALL_MS and LUMO_HTTP_DEADLINE_MS (the reply deadline), or by SetHttpLimits.
HttpLimits CurrentHttpLimits();

// Replaces the limits for every later request (tests use short ones).
void SetHttpLimits(const HttpLimits& limits);

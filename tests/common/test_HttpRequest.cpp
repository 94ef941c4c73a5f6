/*
 * Sends HttpRequest calls to a local FakeService that records each request it receives. Each case
 * checks both what went out on the wire and what the call writes back through its optional
 * pointers: the cookie text, the reply's cookies, the header text, the raw reply header block and
 * the body bytes. The fixture routes /echo and /cookies before every test, and tests add their own
 * routes, failures and HttpLimits. The argument order used throughout is url, method, body,
 * cookie, reply cookies, headers, raw header block, no-redirect flag, body bytes, proxy and the
 * caller's size cap. The cookie helpers and text helpers that HttpRequest relies on are checked at
 * the end.
 */
#include "common/HttpRequest.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tools/fake-service/FakeService.h"

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// The User-Agent sent when the caller's header text names none.
const std::string DefaultAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
const std::string Form = "application/x-www-form-urlencoded";

class HttpRequestTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The reply is "body:" followed by whatever body arrived, so a request without a body
        // returns exactly "body:".
        service.Route("", "/echo", [](const FakeRequest& request, FakeReply& reply) {
            reply.Content("body:" + request.body, "text/plain");
        });
        service.Route("", "/cookies", [](const FakeRequest& request, FakeReply& reply) {
            // "set" holds the Set-Cookie values separated by "|", sent with the header name in lower case first
            std::string set = request.Param("set");
            bool lower = true;
            // Splits "set" at each "|": "a=1|b=2" sends "a=1" under set-cookie, then "b=2" under
            // Set-Cookie. This checks that reply headers are matched without regard to case.
            // Because of `from <= size`, a trailing "|" still sends one empty value, and an empty
            // "set" sends none.
            for (size_t from = 0; !set.empty() && from <= set.size();) {
                size_t bar = set.find('|', from);
                reply.Header(lower ? "set-cookie" : "Set-Cookie",
                             set.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
                lower = false;
                if (bar == std::string::npos)
                    break;
                from = bar + 1;
            }
            // With lf=1 the reply ends its header lines in a bare LF instead of CRLF.
            reply.bareLf = request.Param("lf") == "1";
            reply.Content("ok", "text/plain");
        });
        // Start returns the port it listens on, and 0 on failure.
        ASSERT_NE(service.Start(), 0);
    }

    std::string Url(const std::string& path) const { return service.BaseUrl() + path; }
    // Gives the most recent recorded request, or an empty FakeRequest when none arrived.
    FakeRequest Last() const
    {
        std::vector<FakeRequest> all = service.Requests();
        return all.empty() ? FakeRequest() : all.back();
    }
    std::string HostLine() const { return "127.0.0.1:" + std::to_string(service.Port()); }

    FakeService service;
};

// The header text is read and written back. Default lines the caller lacks are appended after the
// caller's own, in the order Accept, Referer (the URL itself), Accept-Language, Content-Type.
// User-Agent is sent but not written back unless the caller gave one. A caller's Accept replaces
// the default. A caller's Cookie line is kept, and a non-empty cookie text goes as a second Cookie
// line, sent last and not written back.
TEST_F(HttpRequestTest, DefaultLinesAreAppendedToTheCallersHeaderText)
{
    const std::string url = Url("/echo?x=1");
    const std::string referer = "Referer: " + url;
    struct Case
    {
        const char* name;
        std::string headersIn;
        std::string cookie;
        std::string headersOut;
        // The header lines in their wire order after Host, which the loop puts first.
        Lines sent; // after Host
    };
    const std::vector<Case> cases = {
        {"empty header text",
         "",
         "",
         "Accept: */*\r\n" + referer + "\r\nAccept-Language: zh-cn\r\nContent-Type: " + Form,
         {{"User-Agent", DefaultAgent},
          {"Accept", "*/*"},
          {"Referer", url},
          {"Accept-Language", "zh-cn"},
          {"Content-Type", Form}}},
        {"caller's agent",
         "User-Agent: Agent A/1.0",
         "",
         "User-Agent: Agent A/1.0\r\nAccept: */*\r\n" + referer + "\r\nAccept-Language: zh-cn\r\nContent-Type: " + Form,
         {{"User-Agent", "Agent A/1.0"},
          {"Accept", "*/*"},
          {"Referer", url},
          {"Accept-Language", "zh-cn"},
          {"Content-Type", Form}}},
        {"own Accept kept, Cookie line and cookie text both sent",
         "Accept: text/html\r\nCookie: x=1",
         "a=1",
         "Accept: text/html\r\nCookie: x=1\r\n" + referer + "\r\nAccept-Language: zh-cn\r\nContent-Type: " + Form +
             "\r\nCookie: a=1",
         {{"User-Agent", DefaultAgent},
          {"Accept", "text/html"},
          {"Cookie", "x=1"},
          {"Referer", url},
          {"Accept-Language", "zh-cn"},
          {"Content-Type", Form},
          {"Cookie", "a=1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string headers = c.headersIn, cookie = c.cookie;
        // An empty cookie text sends no Cookie line, as the first two cases show.
        EXPECT_EQ(HttpRequest(url, 0, "", &cookie, nullptr, &headers), "body:");
        EXPECT_EQ(headers, c.headersOut);
        FakeRequest got = Last();
        EXPECT_EQ(got.method, "GET");
        EXPECT_EQ(got.target, "/echo?x=1");
        Lines expected = c.sent;
        expected.insert(expected.begin(), {"Host", HostLine()});
        EXPECT_EQ(got.headers, expected);
    }
}

// Method 1 is POST and 2 is HEAD; 0 and any other number are GET. Non-empty body bytes replace the
// body text, and after the call the bytes argument holds what was sent, or empty for GET. A GET
// sends no body and no Content-Length, and neither does a HEAD with an empty body. HEAD returns
// empty text. No case sends an Expect header.
TEST_F(HttpRequestTest, MethodsAndBodies)
{
    struct Case
    {
        int method;
        std::string body;
        std::string bodyBytes;
        std::string verb;
        std::string sent;
        std::string bodyBytesAfter;
        std::string result;
    };
    const std::vector<Case> cases = {
        {1, "a=1&b=%E4", "", "POST", "a=1&b=%E4", "a=1&b=%E4", "body:a=1&b=%E4"},
        {1, "ignored", "raw\x01\xFF", "POST", "raw\x01\xFF", "raw\x01\xFF", "body:raw\x01\xFF"},
        {1, "", "", "POST", "", "", "body:"},
        {2, "h=1", "", "HEAD", "h=1", "h=1", ""},
        {2, "", "", "HEAD", "", "", ""},
        {0, "not sent", "", "GET", "", "", "body:"},
        {7, "not sent", "", "GET", "", "", "body:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.method) + " " + c.body);
        std::string bytes = c.bodyBytes;
        EXPECT_EQ(HttpRequest(Url("/echo"), c.method, c.body, nullptr, nullptr, nullptr, nullptr, false, &bytes),
                  c.result);
        EXPECT_EQ(bytes, c.bodyBytesAfter);
        FakeRequest got = Last();
        EXPECT_EQ(got.method, c.verb);
        EXPECT_EQ(got.body, c.sent);
        EXPECT_EQ(got.Header("Content-Length"),
                  c.verb == "GET" || (c.verb == "HEAD" && c.sent.empty()) ? "" : std::to_string(c.sent.size()));
        EXPECT_FALSE(got.HasHeader("Expect"));
    }
}

// UrlHost lower-cases the host and adds the port only when asked and when the URL names one. The
// scheme is matched without regard to case, with 80 as the default port and 443 for https. The
// path defaults to "/", and a "://" inside the query does not move the host.
TEST_F(HttpRequestTest, UrlPartsTable)
{
    struct Case
    {
        std::string url;
        std::string host, hostWithPort;
        int port;
        std::string path;
        bool secure;
    };
    const std::vector<Case> cases = {
        {"example.com/a.php", "example.com", "example.com", 80, "/a.php", false},
        {"https://EXAMPLE.Com:8443/p?q=1", "example.com", "example.com:8443", 8443, "/p?q=1", true},
        {"HTTPS://Example.com/p", "example.com", "example.com", 443, "/p", true},
        {"http://Host:81", "host", "host:81", 81, "/", false},
        {"http://h.cn/a/b.php?u=http://x/y", "h.cn", "h.cn", 80, "/a/b.php?u=http://x/y", false},
        {"HTTP://h.cn/x", "h.cn", "h.cn", 80, "/x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(UrlHost(c.url), c.host);
        EXPECT_EQ(UrlHost(c.url, true), c.hostWithPort);
        EXPECT_EQ(UrlPort(c.url), c.port);
        EXPECT_EQ(UrlPath(c.url), c.path);
        EXPECT_EQ(UrlIsSecure(c.url), c.secure);
    }

    // The same rules choose where a request goes: no scheme is plain http, the query stays.
    EXPECT_EQ(HttpRequest(HostLine() + "/echo?q=%20x"), "body:");
    EXPECT_EQ(Last().target, "/echo?q=%20x");
    // The path goes out as given (not normalised, spaces escaped); a 404 body is still a body.
    EXPECT_NE(HttpRequest("http://LOCALHOST:" + std::to_string(service.Port()) + "/Echo/../echo q").find("404"),
              std::string::npos);
    // The path is sent with its case and ".." kept, only the space escaped to %20. That path has
    // no route, so the 404 page comes back as the body.
    EXPECT_EQ(Last().target, "/Echo/../echo%20q");
}

// With the no-redirect flag set, the 302's own body comes back and raw holds that 302's header
// block. The reply cookies come from its Set-Cookie header without attributes, and /echo is never
// asked. When the redirect is followed, raw and reply describe the final reply only, so the 302's
// cookie is not reported. A Location with a non-http scheme ends the call with empty text.
TEST_F(HttpRequestTest, RedirectsFollowedUnlessAskedAndOnlyToHttp)
{
    service.Route("GET", "/moved", [](const FakeRequest& request, FakeReply& reply) {
        reply.status = 302;
        reply.Header("Location", request.Param("to")).Header("Set-Cookie", "r=1; path=/");
        reply.Content("moved", "text/html");
    });
    std::string raw, reply;
    EXPECT_EQ(HttpRequest(Url("/moved?to=/echo"), 0, "", nullptr, &reply, nullptr, &raw, true), "moved");
    EXPECT_TRUE(raw.starts_with("HTTP/1.1 302 Found\r\n")) << raw;
    EXPECT_NE(raw.find("\r\nLocation: /echo\r\n"), std::string::npos);
    EXPECT_EQ(reply, "r=1");
    EXPECT_EQ(service.CountRequests("/echo"), 0);

    EXPECT_EQ(HttpRequest(Url("/moved?to=/echo"), 0, "", nullptr, &reply, nullptr, &raw), "body:");
    EXPECT_TRUE(raw.starts_with("HTTP/1.1 200 OK\r\n")) << raw; // the block of the last reply only
    EXPECT_EQ(reply, "");
    EXPECT_EQ(service.CountRequests("/echo"), 1);

    EXPECT_EQ(HttpRequest(Url("/moved?to=file:///etc/passwd")), "");
    EXPECT_EQ(HttpRequest(Url("/moved?to=ftp://127.0.0.1/x")), "");
}

// The reply cookies always start as "stale", so every row also checks that they are overwritten,
// to "" when the reply set none. A given cookie text is merged with the reply: reply values
// replace old pairs of the same name and come first, pairs whose value is "deleted" are dropped
// from either side, and duplicates are removed. When the merge runs, the reply cookies are left in
// the ";" form without spaces, as MergeCookies leaves them.
TEST_F(HttpRequestTest, ReplyCookiesAndMerge)
{
    struct Case
    {
        const char* name;
        std::string set; // the reply's Set-Cookie values, "|" between them
        bool cookieGiven;
        std::string cookie;
        std::string sentCookie; // "" = no Cookie line
        std::string replyAfter;
        std::string cookieAfter;
    };
    const std::vector<Case> cases = {
        {"not given: no line, no merge", "a=1; path=/|b=2", false, "", "", "a=1; b=2", ""},
        {"given empty: no line, merge runs", "a=1; path=/|b=2", true, "", "", "a=1;b=2", "a=1; b=2"},
        {"reply replaces, deleted dropped", "sid=2; path=/|tmp=deleted", true, "sid=1; uid=7", "sid=1; uid=7",
         "sid=2;tmp=deleted", "sid=2; uid=7"},
        {"no reply cookies, duplicates dropped", "", true, "a=1; a=1", "a=1; a=1", "", "a=1"},
        {"old deleted pair dropped", "n=5", true, "gone=deleted; k=2", "gone=deleted; k=2", "n=5", "n=5; k=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string cookie = c.cookie, reply = "stale", raw;
        EXPECT_EQ(
            HttpRequest(Url("/cookies?set=" + c.set), 0, "", c.cookieGiven ? &cookie : nullptr, &reply, nullptr, &raw),
            "ok");
        FakeRequest got = Last();
        EXPECT_EQ(got.HasHeader("Cookie"), !c.sentCookie.empty());
        EXPECT_EQ(got.Header("Cookie"), c.sentCookie);
        EXPECT_EQ(reply, c.replyAfter);
        if (c.cookieGiven) {
            EXPECT_EQ(cookie, c.cookieAfter);
        }
        // The route sends its first Set-Cookie name in lower case, yet that spelling never appears
        // in raw.
        EXPECT_EQ(raw.find("set-cookie"), std::string::npos) << raw;
    }
}

// Both line endings must give the same cookies and the same raw text, since raw is checked for
// CRLF even when the server sent bare LF.
TEST_F(HttpRequestTest, HeaderLinesEndingInABareLfReadLikeCrLf)
{
    for (const char* lf : {"0", "1"}) {
        SCOPED_TRACE(lf);
        std::string cookie, reply, raw;
        EXPECT_EQ(HttpRequest(Url("/cookies?lf=" + std::string(lf) + "&set=sid=7; path=/|uid=3"), 0, "", &cookie,
                              &reply, nullptr, &raw),
                  "ok");
        EXPECT_EQ(reply, "sid=7;uid=3");
        EXPECT_EQ(cookie, "sid=7; uid=3");
        EXPECT_NE(raw.find("\r\nSet-Cookie: uid=3\r\n"), std::string::npos) << raw;
    }
}

// A one-second connect limit keeps the refused and TLS-failing cases short. When no request
// reaches a server, every pointer keeps its value: the duplicate cookie stays unmerged and the
// body bytes stay empty.
TEST_F(HttpRequestTest, NothingChangesWhenTheRequestIsNeverSent)
{
    HttpLimits limits = CurrentHttpLimits();
    limits.connectTimeoutMs = 1000;
    SetHttpLimits(limits);
    const int port = service.Port();
    const std::vector<std::string> urls = {
        "http://127.0.0.1:" + std::to_string(port) + "/echo",  // refused once stopped
        "https://127.0.0.1:" + std::to_string(port) + "/echo", // a plain server: no TLS handshake
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        // The service is stopped for the http URL and started again on the same port for the https
        // one, so that a plain server meets the TLS handshake.
        if (url.starts_with("http:"))
            service.Stop();
        else
            ASSERT_EQ(service.Start(port), port);
        std::string cookie = "a=1; a=1", reply = "r", headers = "X-Mine: 1", raw = "h", bytes;
        EXPECT_EQ(HttpRequest(url, 1, "b=1", &cookie, &reply, &headers, &raw, false, &bytes), "");
        EXPECT_EQ(cookie, "a=1; a=1");
        EXPECT_EQ(reply, "r");
        EXPECT_EQ(headers, "X-Mine: 1");
        EXPECT_EQ(raw, "h");
        EXPECT_EQ(bytes, "");
    }
}

TEST_F(HttpRequestTest, AnUnansweredRequestStillCompletesHeadersAndMerges)
{
    // The server takes the request and closes without an answer. Unlike a request that is never
    // sent, this still appends the default header lines, merges the cookie (dropping the
    // duplicate) and clears the reply cookies.
    service.SetFailure("/echo", FakeFailure::Drop);
    std::string cookie = "a=1; a=1", reply = "r", headers = "X-Mine: 1";
    EXPECT_EQ(HttpRequest(Url("/echo"), 0, "", &cookie, &reply, &headers), "");
    EXPECT_EQ(cookie, "a=1");
    EXPECT_EQ(reply, "");
    EXPECT_TRUE(headers.starts_with("X-Mine: 1\r\nAccept: */*\r\n")) << headers;
}

TEST_F(HttpRequestTest, AProxyReceivesTheWholeUrl)
{
    const std::string proxy = HostLine();
    // The tenth argument is a proxy: the request goes to the fake service with the whole URL as
    // its target, and Host names the real host.
    HttpRequest("http://music.example/a.php?x=1", 0, "", nullptr, nullptr, nullptr, nullptr, false, nullptr, proxy);
    FakeRequest got = Last();
    EXPECT_EQ(got.target, "http://music.example/a.php?x=1");
    EXPECT_EQ(got.Header("Host"), "music.example");
}

// A 500 ms stall limit applies to a server that stops after 100 bytes and to one that sends
// nothing. Both must end well before the 8 s the server holds back, and leave the cookie as it
// was.
TEST_F(HttpRequestTest, AStalledOrSilentServerEndsInATimeOut)
{
    HttpLimits limits = CurrentHttpLimits();
    limits.stallMs = 500;
    SetHttpLimits(limits);
    service.Route("GET", "/big",
                  [](const FakeRequest&, FakeReply& reply) { reply.Content(std::string(4000, 'x'), "text/plain"); });
    struct Case
    {
        FakeFailure failure;
        long afterBytes;
    };
    // The server holds back this long: a request that ends sooner ended at its own time-out,
    // however busy the machine.
    constexpr std::chrono::milliseconds held(8000);
    for (Case c : {Case{FakeFailure::Stall, 100}, Case{FakeFailure::Slow, 0}}) {
        service.SetFailure("/big", c.failure, static_cast<int>(held.count()), c.afterBytes);
        std::string cookie = "a=1";
        auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(HttpRequest(Url("/big"), 0, "", &cookie), "");
        EXPECT_LT(std::chrono::steady_clock::now() - begin, held) << "the request waited for the server";
        EXPECT_EQ(cookie, "a=1");
    }
}

// 400 bytes at 20 bytes a second take 20 s, so only the overall deadline can end the request. A
// reply whose type is image/png gets the later picture deadline. The 5 s upper slack allows for a
// slow machine.
TEST_F(HttpRequestTest, AReplyThatTricklesEndsAtItsDeadlineAPictureAtALaterOne)
{
    HttpLimits limits = CurrentHttpLimits();
    limits.replyDeadlineMs = 1000;
    limits.pictureDeadlineMs = 2500;
    SetHttpLimits(limits);
    // 20 bytes a second: never a stall, and 20 s to the end.
    service.Route("GET", "/trickle", [](const FakeRequest& request, FakeReply& reply) {
        reply.Content(std::string(400, 'x'), request.Param("type"));
        reply.throttleBytesPerSecond = 20;
    });
    struct Case
    {
        const char* type;
        long deadlineMs;
    };
    for (Case c : {Case{"application/json", limits.replyDeadlineMs}, Case{"image/png", limits.pictureDeadlineMs}}) {
        SCOPED_TRACE(c.type);
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(HttpRequest(Url("/trickle?type=") + c.type), "");
        const auto took = std::chrono::steady_clock::now() - begin;
        EXPECT_GE(took, std::chrono::milliseconds(c.deadlineMs));
        EXPECT_LT(took, std::chrono::milliseconds(c.deadlineMs + 5000));
    }
}

// The limit is 32 MiB, 33554432 bytes. A body of exactly that size comes back whole, and one byte
// more gives empty text.
TEST_F(HttpRequestTest, BodiesAreCappedAt32MiB)
{
    const long long cap = CurrentHttpLimits().maxBodyBytes;
    EXPECT_EQ(cap, 32LL * 1024 * 1024);
    service.Route("GET", "/sized", [](const FakeRequest& request, FakeReply& reply) {
        reply.Content(std::string(std::stoull(request.Param("n")), 'z'), "application/octet-stream");
    });
    EXPECT_EQ(HttpRequest(Url("/sized?n=" + std::to_string(cap))).size(), static_cast<size_t>(cap));
    EXPECT_EQ(HttpRequest(Url("/sized?n=" + std::to_string(cap + 1))), "");
    // A caller's cap for its kind of reply holds below the limit, and never raises it.
    const auto sized = [&](long long n, long long callerCap) {
        return HttpRequest(Url("/sized?n=" + std::to_string(n)), 0, "", nullptr, nullptr, nullptr, nullptr, false,
                           nullptr, "", callerCap)
            .size();
    };
    EXPECT_EQ(sized(TextReplyCap, TextReplyCap), static_cast<size_t>(TextReplyCap));
    EXPECT_EQ(sized(TextReplyCap + 1, TextReplyCap), 0u);
    EXPECT_EQ(sized(cap + 1, 2 * cap), 0u);
}

// Eight threads merge their reply cookies into the same string at once. Each k<i>=v pair and the
// original base=1 must survive, which is checked through ReadCookieText once all have joined.
TEST_F(HttpRequestTest, ConcurrentMergesIntoASharedCookieLoseNothing)
{
    std::string shared = "base=1";
    std::vector<std::thread> workers;
    for (int i = 0; i < 8; ++i)
        workers.emplace_back([&, i] { HttpRequest(Url("/cookies?set=k" + std::to_string(i) + "=v"), 0, "", &shared); });
    for (std::thread& w : workers)
        w.join();
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(ReadCookieText(shared).find("k" + std::to_string(i) + "=v"), std::string::npos) << shared;
    EXPECT_NE(shared.find("base=1"), std::string::npos);
}

// A session replaced while a request was on its way (a logout, a new login) takes no cookies of
// that request's reply: the logout's empty session stays empty.
TEST_F(HttpRequestTest, ASessionReplacedMeanwhileTakesNoCookiesOfTheReply)
{
    std::atomic<bool> arrived{false}, released{false};
    // The handler signals arrival and then waits for release, at most 1000 times 10 ms, so the
    // test decides whether the session changes while the request is still open.
    service.Route("GET", "/held", [&](const FakeRequest&, FakeReply& reply) {
        arrived = true;
        for (int i = 0; i < 1000 && !released; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        reply.Header("Set-Cookie", "fresh=1");
        reply.Content("ok", "text/plain");
    });
    std::string session;
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced meanwhile" : "kept");
        StoreCookieText(session, "sid=7");
        arrived = released = false;
        std::thread request([&] { HttpRequest(Url("/held"), 0, "", &session); });
        for (int i = 0; i < 1000 && !arrived; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(arrived);
        // Storing an empty session while the reply is held makes the request drop its fresh=1
        // cookie; the kept case gets the reply cookie first, then sid=7.
        if (replaced)
            StoreCookieText(session, "");
        released = true;
        request.join();
        EXPECT_EQ(ReadCookieText(session), replaced ? "" : "fresh=1; sid=7");
    }
}

// MergeCookies returns the merged text, writes it into the cookie and rewrites the reply into its
// ";" form. It also strips the bytes \xA1\xA1. CookieName trims spaces and takes the part before
// '='. CookieListHasName matches whole names only. RemoveDuplicateItems drops repeated and empty
// items and keeps the separator after each item it keeps. FindTextInArray gives -1 for absent
// text.
TEST(CookieRoutines, MergeAndItsParts)
{
    std::string cookie = "sid=1; uid=7", reply = "sid=2; tmp=deleted";
    EXPECT_EQ(MergeCookies(cookie, reply), "sid=2; uid=7");
    EXPECT_EQ(cookie, "sid=2; uid=7");
    EXPECT_EQ(reply, "sid=2;tmp=deleted");

    std::string fullWidth = "a=1\xA1\xA1; b=2", none;
    EXPECT_EQ(MergeCookies(fullWidth, none), "a=1; b=2");

    EXPECT_EQ(CookieName(" sid = 5"), "sid");
    EXPECT_EQ(CookieName(" flag "), "flag");
    EXPECT_TRUE(CookieListHasName({"a=1", "bb=2"}, "bb"));
    EXPECT_FALSE(CookieListHasName({"a=1", "bb=2"}, "b"));
    EXPECT_EQ(RemoveDuplicateItems("a; b; a; ; b; ", "; "), "a; b; ");
    EXPECT_EQ(FindTextInArray({"x", "y", "y"}, "y"), 2);
    EXPECT_EQ(FindTextInArray({"x"}, "z"), -1);
}

TEST(TextRoutines, TextBetweenAndUtf8ToGbkText)
{
    // The markers themselves are left out, and the space after the colon stays in the result.
    EXPECT_EQ(TextBetween("Set-Cookie: a=1; path=/", "Set-Cookie:", ";"), " a=1");
    // "#引号" stands for a double-quote character in either marker.
    EXPECT_EQ(TextBetween("x=\"v\" y", "=#引号", "#引号"), "v");
    // The fourth argument is a starting position, which skips the first bracketed "1"; the fifth,
    // on the next line, ignores case when matching markers.
    EXPECT_EQ(TextBetween("a[1]b[2]", "[", "]", 4), "2");
    EXPECT_EQ(TextBetween("<A>x</a>", "<a>", "</A>", 1, true), "x");
    // Without the right marker the result is empty.
    EXPECT_EQ(TextBetween("left only [", "[", "]"), "");
    // "晴" ends in the byte of "[" (0x5B): it is no marker.
    EXPECT_EQ(TextBetween("\xC7\x5B"
                          "a[b]",
                          "[", "]"),
              "b");

    // The literal on the next line shows that this source file's own Chinese text is GBK, which
    // Utf8ToGbkText's output is compared against. Like the other conversions it stops at a zero
    // byte and writes "?" for characters GBK lacks and for invalid UTF-8.
    EXPECT_EQ(Utf8ToGbkText("\xE4\xB8\xAD\xE6\x96\x87"), "中文"); // UTF-8 in, GBK out
    EXPECT_EQ(std::string("中文"), "\xD6\xD0\xCE\xC4");
    EXPECT_EQ(Utf8ToGbkText(""), "");
    EXPECT_EQ(Utf8ToGbkText(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(Utf8ToGbkText("a\xF0\x9F\x98\x80"
                            "b\xFF"),
              "a?b?"); // no GBK form; invalid UTF-8
}

} // namespace

/*
 * Checks the fake HTTP service through the project's own HttpRequest client: media served with
 * byte ranges, a request log kept byte for byte and in order, scripted failures, stopping and
 * restarting on one port, host-specific routes, throttled bodies, and the standalone program. Each
 * fixture case sets the client's stallMs to 3000, routes /json to a fixed JSON reply and starts
 * the service before the test body runs. Get hands back the body together with the raw reply text,
 * whose status line and headers the cases inspect.
 */
#include "tools/fake-service/FakeService.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include "common/HttpRequest.h"
#include "tools/fake-service/FakeMedia.h"
#include "tests/support/Wait.h"

namespace {

class FakeServiceTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        HttpLimits limits = CurrentHttpLimits();
        limits.stallMs = 3000;
        SetHttpLimits(limits);
        service.Route("", "/json", [](const FakeRequest&, FakeReply& reply) {
            reply.Content(R"({"code":0,"data":[1,2,3]})", "application/json");
        });
        // A port of 0 means the service did not start; the assertion stops the case before its
        // body runs.
        ASSERT_NE(service.StartWithAllRoutes(), 0);
    }

    // Body and status line of a GET with extra header lines.
    std::pair<std::string, std::string> Get(const std::string& path, std::string headers = "")
    {
        std::string raw;
        // The 0 makes a GET (the log test passes 1 and its request is logged as a POST); extra
        // header lines are separated by \r\n, and raw receives the status line and headers.
        std::string body = HttpRequest(service.BaseUrl() + path, 0, "", nullptr, nullptr, &headers, &raw);
        return {body, raw};
    }

    FakeService service;
};

TEST_F(FakeServiceTest, MediaIsServedWithRanges)
{
    const std::string file = ReadMediaFile(FakeMediaFile::Tone10s);
    ASSERT_GT(file.size(), 150000u);                                // about 10 s at 128 kbit/s
    EXPECT_NE(file.substr(0, 200).find("Info"), std::string::npos); // the CBR Info header
    EXPECT_GT(ReadMediaFile(FakeMediaFile::Tone60s).size(), 900000u);
    EXPECT_GT(ReadMediaFile(FakeMediaFile::Steps).size(), 150000u);
    EXPECT_EQ(ReadMediaFile(FakeMediaFile::CoverPng).substr(1, 3), "PNG");
    EXPECT_EQ(ReadMediaFile(FakeMediaFile::CoverJpg).substr(0, 2), "\xFF\xD8");
    // A name that climbs out of the media folder yields an empty string rather than a file of the
    // build.
    EXPECT_EQ(ReadMediaFile("../CMakeCache.txt"), "");

    const std::string path = MediaPath(FakeMediaFile::Tone10s);
    const std::string total = std::to_string(file.size());
    struct Case
    {
        std::string range;
        std::string status;
        std::string body;
        std::string contentRange;
    };
    const std::vector<Case> cases = {
        {"", "200 OK", file, ""},
        {"bytes=100-199", "206 Partial Content", file.substr(100, 100), "bytes 100-199/" + total},
        {"bytes=150000-", "206 Partial Content", file.substr(150000),
         "bytes 150000-" + std::to_string(file.size() - 1) + "/" + total},
        {"bytes=-10", "206 Partial Content", file.substr(file.size() - 10),
         "bytes " + std::to_string(file.size() - 10) + "-" + std::to_string(file.size() - 1) + "/" + total},
        {"bytes=" + total + "-", "416 Range Not Satisfiable", "", "bytes */" + total},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        // The first case sends no Range line at all, so the whole file comes with 200.
        auto [body, raw] = Get(path, c.range.empty() ? "" : "Range: " + c.range);
        EXPECT_TRUE(raw.starts_with("HTTP/1.1 " + c.status + "\r\n")) << raw;
        EXPECT_TRUE(body == c.body);
        // Content-Length must match each case's body, 0 for the 416 reply.
        EXPECT_NE(raw.find("Content-Length: " + std::to_string(c.body.size()) + "\r\n"), std::string::npos);
        EXPECT_NE(raw.find("Accept-Ranges: bytes\r\n"), std::string::npos);
        // Content-Range must appear exactly when the case expects one, so never on the plain 200.
        EXPECT_EQ(raw.find("Content-Range: " + c.contentRange + "\r\n") != std::string::npos, !c.contentRange.empty())
            << raw;
    }
}

TEST_F(FakeServiceTest, LogKeepsRequestsAsTheyArrived)
{
    // HttpRequest returns only with the reply, so it is sent from another thread while this one
    // waits on the log.
    std::thread sender([&] {
        // One name twice and one in lower case: the log must keep order and spelling as sent.
        std::string headers = "X-Second: 2\r\nx-first: 1\r\nX-Second: 3";
        // The body is 7 bytes holding a NUL and 0xFF, built with an explicit length so the NUL
        // does not end it; the query has a percent escape and a key without a value.
        HttpRequest(service.BaseUrl() + "/json?a=%E4%B8%AD&b", 1, std::string("k=v&z=\0\xFF", 7), nullptr, nullptr,
                    &headers);
    });
    ASSERT_TRUE(service.WaitForRequests("/json", 1, 5000));
    sender.join();
    const FakeRequest got = service.RequestsTo("/json").at(0);
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.target, "/json?a=%E4%B8%AD&b");
    EXPECT_EQ(got.query, "a=%E4%B8%AD&b");
    EXPECT_EQ(got.body, std::string("k=v&z=\0\xFF", 7));
    // Param decodes the escape into its three bytes, and reads body parameters too, as k shows.
    EXPECT_EQ(got.Param("a"), "\xE4\xB8\xAD");
    EXPECT_EQ(got.Param("k"), "v");
    // The extra lines begin at index 2, after two lines the client adds itself.
    ASSERT_GE(got.headers.size(), 5u);
    EXPECT_EQ(got.headers[2], (std::pair<std::string, std::string>("X-Second", "2")));
    EXPECT_EQ(got.headers[3], (std::pair<std::string, std::string>("x-first", "1")));
    EXPECT_EQ(got.headers[4], (std::pair<std::string, std::string>("X-Second", "3")));
    // Header ignores the case of the name and gives the first of the two X-Second lines.
    EXPECT_EQ(got.Header("X-SECOND"), "2");
    EXPECT_EQ(service.CountRequests(), 1);
    service.ClearLog();
    EXPECT_EQ(service.CountRequests(), 0);
}

TEST_F(FakeServiceTest, ScriptedFailures)
{
    const std::string json = R"({"code":0,"data":[1,2,3]})";
    struct Case
    {
        FakeFailure failure;
        long afterBytes;
        std::string body; // what the client ends up with
        std::string status;
    };
    // Drop with afterBytes 0 closes before anything is sent, so raw holds no status; with 5 the
    // headers arrive but the body breaks off.
    const std::vector<Case> cases = {
        {FakeFailure::None, 0, json, "200"},
        {FakeFailure::EmptyBody, 0, "", "200"},
        {FakeFailure::TruncatedJson, 0, json.substr(0, json.size() / 2), "200"},
        {FakeFailure::NotFound, 0, "404 Not Found", "404"},
        {FakeFailure::Html, 0, "<html>", "200"},
        {FakeFailure::Drop, 0, "", ""},
        {FakeFailure::Drop, 5, "", "200"}, // headers came, the body broke off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.failure));
        service.SetFailure("/json", c.failure, 0, c.afterBytes);
        auto [body, raw] = Get("/json");
        // TruncatedJson of the 25-byte JSON must leave exactly its first 12 bytes; NotFound and
        // Html need only contain their marker text.
        if (c.body.empty() || c.failure == FakeFailure::None || c.failure == FakeFailure::TruncatedJson) {
            EXPECT_EQ(body, c.body);
        } else {
            EXPECT_NE(body.find(c.body), std::string::npos) << body;
        }
        // The first 12 bytes of raw are "HTTP/1.1 " and the three-digit status, or nothing when no
        // reply came.
        EXPECT_EQ(raw.substr(0, 12), c.status.empty() ? "" : "HTTP/1.1 " + c.status) << raw;
    }

    // A failure for a number of requests only, then the route answers again.
    service.SetFailure("/json", FakeFailure::EmptyBody, 0, 0, 1);
    // The last argument 1 limits the failure to one request, so the second Get gets the JSON
    // again.
    EXPECT_EQ(Get("/json").first, "");
    EXPECT_EQ(Get("/json").first, json);

    // A stall holds the body back in the middle, then the rest follows.
    service.ClearFailures();
    service.SetFailure("/json", FakeFailure::Stall, 300, 4);
    auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(Get("/json").first, json);
    // 250 ms rather than 300 leaves room for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(250));
}

TEST_F(FakeServiceTest, RefusedWhileStoppedAndBackOnTheSamePort)
{
    const int port = service.Port();
    // After Stop the port reads 0 and a request to the old port gets an empty body.
    service.Stop();
    EXPECT_EQ(service.Port(), 0);
    EXPECT_EQ(HttpRequest("http://127.0.0.1:" + std::to_string(port) + "/json"), "");
    // Start given a port must come back on that same port.
    ASSERT_EQ(service.Start(port), port);
    EXPECT_EQ(Get("/json").first, R"({"code":0,"data":[1,2,3]})");
}

TEST_F(FakeServiceTest, StopEndsRepliesInProgress)
{
    service.SetFailure("/json", FakeFailure::Slow, 60000);
    std::atomic<bool> answered{false};
    // The client runs on its own thread so that Stop can be timed from this one.
    std::thread client([&] {
        Get("/json");
        answered = true;
    });
    // Stop comes only once the request is logged, so it meets the reply in progress.
    ASSERT_TRUE(service.WaitForRequests("/json", 1, 5000));
    const auto begin = std::chrono::steady_clock::now();
    service.Stop(); // must not wait out the minute
    const auto stopping = std::chrono::steady_clock::now() - begin;
    client.join();
    EXPECT_TRUE(answered);
    EXPECT_LT(stopping, std::chrono::seconds(20)) << "the stop waited for the slow reply";
}

TEST_F(FakeServiceTest, HostRoutesWinOverPathRoutes)
{
    service.Route("GET", "/same",
                  [](const FakeRequest&, FakeReply& reply) { reply.Content("any host", "text/plain"); });
    service.Route(
        "GET", "/same", [](const FakeRequest&, FakeReply& reply) { reply.Content("api host", "text/plain"); },
        "api.example");
    EXPECT_EQ(Get("/same").first, "any host");
    // The host match ignores case and the port: API.example:8080 picks the host route.
    EXPECT_EQ(Get("/same", "Host: API.example:8080").first, "api host");
}

TEST_F(FakeServiceTest, ThrottleSlowsTheBody)
{
    service.SetThrottle(MediaPath(FakeMediaFile::CoverPng), 20000);
    const size_t size = ReadMediaFile(FakeMediaFile::CoverPng).size();
    auto begin = std::chrono::steady_clock::now();
    // The query does not escape the throttle set on the path.
    EXPECT_EQ(Get(MediaPath(FakeMediaFile::CoverPng) + "?x=1").first.size(), size);
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    // At 20000 bytes a second, a 40000-byte picture needs 2 s and must take at least 1.4 s.
    EXPECT_GE(seconds, static_cast<double>(size) / 20000 * 0.7) << size;
}

TEST(FakeServiceProgram, ServesMediaOnTheGivenPortUntilTerminated)
{
    // Start without a port picks a free one; Stop frees it for the program.
    FakeService probe; // borrow a free port
    const int port = probe.Start();
    ASSERT_NE(port, 0);
    probe.Stop();

    QProcess program;
    // The program's standard error reaches this test's output.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(LUMO_TEST_BINARY_DIR "/tools/fake-service/lumo-fake-service"),
                  {QStringLiteral("--port"), QString::number(port)});
    ASSERT_TRUE(program.waitForStarted(5000));
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + MediaPath(FakeMediaFile::Steps);
    std::string body;
    // The program needs time to listen, so the range request is retried until a body comes.
    EXPECT_TRUE(WaitUntil([&] {
        std::string headers = "Range: bytes=0-3";
        body = HttpRequest(url, 0, "", nullptr, nullptr, &headers);
        return !body.empty();
    }));
    EXPECT_EQ(body, ReadMediaFile(FakeMediaFile::Steps).substr(0, 4));
    // terminate sends SIGTERM; the program must end by itself with exit code 0.
    program.terminate();
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

} // namespace

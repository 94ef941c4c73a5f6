/*
 * Checks that the program's three HTTP transfers (a one-shot request, the background downloader
 * and a streaming source) keep the same libcurl rules. A fake plain service sits behind a TLS
 * front, whose certificate is passed through LUMO_CA_FILE. A /moved route chains 302 redirects
 * between the two schemes, and each transfer is run through every chain. Each run checks whether
 * the transfer ends with the song's bytes and whether the fake logged the song request. Each
 * transfer must also fail, before any request reaches the fake, while the protocol option is
 * refused. A second test checks how UrlOrigin normalises scheme, host and port.
 */
#include "platform/system/CurlTransferSetUp.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include <gtest/gtest.h>

#include "common/HttpRequest.h"
#include "platform/audio/HttpSource.h"
#include "platform/system/BackgroundDownloader.h"
#include "platform/system/CurlLibrary.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeService.h"
#include "tools/fake-service/FakeTlsFront.h"

namespace {

// The body every song route serves; each Brings helper compares its result, in bytes or in length,
// against this.
const std::string Song(50000, 's');

// Whether each of the program's three transfers brings the URL's bytes.
bool RequestBrings(const std::string& url)
{
    return HttpRequest(url) == Song;
}

bool DownloadBrings(const std::string& url)
{
    // onEvent can run away from this thread, so ended and bytes are read and written only under
    // this lock.
    std::mutex lock;
    bool ended = false;
    long long bytes = -1;
    DownloadTaskRecord record;
    record.url = url;
    record.target = std::filesystem::path(std::getenv("LUMO_PROGRAM_DIR")) / "redirected.mp3";
    record.onEvent = [&](int event, const DownloadTaskHandle&, long long value) {
        std::lock_guard guard(lock);
        if (event == DownloaderEvent::Ended) {
            ended = true;
            bytes = value;
        }
        return 0;
    };
    SetDownloaderOptions({4096, 100, 0});
    const DownloadTaskHandle task = AddDownloadTask(record);
    const bool done = WaitUntil(
        [&] {
            std::lock_guard guard(lock);
            return ended;
        },
        10000);
    // The task is stopped whether or not it ended within the 10 seconds; success needs the Ended
    // event with a value equal to the song's size.
    task->Stop(true);
    std::lock_guard guard(lock);
    return done && bytes == static_cast<long long>(Song.size());
}

bool StreamBrings(const std::string& url)
{
    // Waits up to 10 seconds for bytes 0 up to the song's length; success means that whole range
    // is available.
    HttpSource source(url, 0);
    source.WaitFor(0, static_cast<std::int64_t>(Song.size()),
                   std::chrono::steady_clock::now() + std::chrono::seconds(10));
    return source.Available(0) == static_cast<std::int64_t>(Song.size());
}

struct Transfer
{
    const char* name;
    std::function<bool(const std::string&)> brings;
};

} // namespace

// The requests, the downloader and the streams share one set-up: a secure transfer never steps
// down to plain HTTP on a redirect, and an option libcurl refuses fails the transfer before a
// byte is sent rather than let it run without the rule.
TEST(CurlTransferSetUp, EveryTransferKeepsToTheSharedRules)
{
    FakeService fake;
    ASSERT_GT(fake.Start(), 0);
    FakeTlsFront tls;
    ASSERT_GT(tls.Start(fake.Port()), 0);
    setenv("LUMO_CA_FILE", tls.CertificateFile().c_str(), 1);
    fake.Route("GET", "/song.mp3",
               [](const FakeRequest& request, FakeReply& reply) { ServeBytes(request, reply, Song, "audio/mpeg"); });
    const std::string toPlain = fake.BaseUrl() + "/song.mp3";
    // "to" names the scheme of the next step, "then" the one after it, if any.
    fake.Route("GET", "/moved", [&](const FakeRequest& request, FakeReply& reply) {
        reply.status = 302;
        // Example: /moved?to=secure&then=plain on the plain base redirects to the TLS base at
        // /moved?to=plain, which then redirects to plain /song.mp3; the table expects that last
        // step down from https not to be followed.
        const std::string base = request.Param("to") == "plain" ? fake.BaseUrl() : tls.BaseUrl();
        const std::string then = request.Param("then");
        reply.Header("Location", base + (then.empty() ? "/song.mp3" : "/moved?to=" + then));
    });
    const struct
    {
        std::string url;
        bool followed;
    } redirects[] = {
        {tls.BaseUrl() + "/moved?to=secure", true},
        {tls.BaseUrl() + "/moved?to=plain", false},
        {fake.BaseUrl() + "/moved?to=secure", true},
        {fake.BaseUrl() + "/moved?to=plain", true},
        // Plain at the start, but once on https it stays there.
        {fake.BaseUrl() + "/moved?to=secure&then=plain", false},
        {fake.BaseUrl() + "/moved?to=plain&then=secure", true},
    };
    const Transfer transfers[] = {{"request", RequestBrings}, {"download", DownloadBrings}, {"stream", StreamBrings}};
    for (const Transfer& transfer : transfers) {
        SCOPED_TRACE(transfer.name);
        for (const auto& redirect : redirects) {
            SCOPED_TRACE(redirect.url);
            fake.ClearLog();
            EXPECT_EQ(transfer.brings(redirect.url), redirect.followed);
            // A refused redirect must stop before the plain request, so the fake logs no /song.mp3
            // at all.
            EXPECT_EQ(fake.CountRequests("/song.mp3"), redirect.followed ? 1 : 0);
        }

        fake.ClearLog();
        // Even a direct plain URL must fail while this option is refused; after CURLOPT_LASTENTRY
        // is passed below, the same URL is expected to succeed.
        RefuseCurlOption(CURLOPT_PROTOCOLS_STR);
        EXPECT_FALSE(transfer.brings(toPlain));
        RefuseCurlOption(CURLOPT_LASTENTRY);
        // With no path given, this counts every request logged since ClearLog, so the refused
        // transfer must not have reached the fake at all.
        EXPECT_EQ(fake.CountRequests(), 0) << "sent without the protocol limit";
        EXPECT_TRUE(transfer.brings(toPlain));
    }
    // Unset so that later tests do not pick up this test's certificate file.
    unsetenv("LUMO_CA_FILE");
}

TEST(CurlTransferSetUp, OriginsOfUrls)
{
    // The cases lower-case the scheme and host, fill in the default port 80 or 443, drop a leading
    // zero in the port and any user info, keep IPv6 brackets, and give an empty origin for a
    // string with no scheme.
    const struct
    {
        const char* url;
        const char* origin;
    } cases[] = {
        {"http://Example.COM/a?b", "http://example.com:80"},
        {"HTTPS://example.com", "https://example.com:443"},
        {"https://user:pw@example.com:0443/x", "https://example.com:443"},
        {"http://[::1]:8080/x", "http://[::1]:8080"},
        {"http://[::1]/x", "http://[::1]:80"},
        {"example.com/a", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlOrigin(c.url), c.origin) << c.url;
}

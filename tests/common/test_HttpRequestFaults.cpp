// Faults of the network that loopback really produces, met by HttpRequest: a connect that
// never completes and a chunked reply that never ends.
#include "common/HttpRequest.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/LoopbackSocket.h"
#include "tests/support/Wait.h"
#include "tools/fake-service/FakeService.h"

namespace {

// A listening socket on 127.0.0.1 that never accepts: once its queue is full, further SYNs
// are dropped and a connect stays pending.
struct FullBacklog
{
    int listener = -1;
    std::vector<int> queued;
    int port = 0;

    FullBacklog()
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        const int bound = BindLoopback(listener, address);
        if (bound == 0 || ::listen(listener, 0) != 0)
            return;
        port = bound;
        for (int i = 0; i < 8; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
            queued.push_back(fd);
        }
    }
    ~FullBacklog()
    {
        for (const int fd : queued)
            ::close(fd);
        ::close(listener);
    }
};

// A server of one connection that answers with an endless chunked body, 1 MiB a chunk, up to
// `limit` bytes; it counts what it got written before the client hung up.
struct EndlessChunks
{
    int listener = -1;
    int port = 0;
    std::atomic<long long> sent{0};
    std::atomic<bool> ended{false};
    std::atomic<int> connection{-1};
    std::atomic<bool> stopping{false};
    std::thread thread;

    explicit EndlessChunks(long long limit)
    {
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(listener, 4);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        thread = std::thread([this, limit] {
            const int fd = ::accept(listener, nullptr, nullptr);
            connection = fd;
            char request[4096];
            bool open = !stopping && ::recv(fd, request, sizeof request, 0) > 0;
            const std::string head =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n";
            open = open && ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) > 0;
            const std::string chunk = "100000\r\n" + std::string(1 << 20, '[') + "\r\n";
            while (open && sent < limit) {
                open = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(chunk.size());
                if (open)
                    sent += 1 << 20;
            }
            if (open)
                ::send(fd, "0\r\n\r\n", 5, MSG_NOSIGNAL);
            ::shutdown(fd, SHUT_WR); // closed after the join, so that no other socket gets its number meanwhile
            ended = true;
        });
    }
    // The sockets first, then the join: a client that stopped reading leaves the send blocked.
    ~EndlessChunks()
    {
        stopping = true;
        ::shutdown(listener, SHUT_RDWR);
        if (const int fd = connection; fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
        thread.join();
        if (const int fd = connection; fd >= 0)
            ::close(fd);
        ::close(listener);
    }
};

// Runs the request on a worker and waits for it (bounded); "hung" when it did not return.
std::string RequestOnWorker(const std::string& url, int waitMs)
{
    auto result = std::make_shared<std::string>("hung");
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread([url, result, done] {
        *result = HttpRequest(url);
        *done = true;
    }).detach();
    if (!WaitUntil([&] { return done->load(); }, waitMs))
        return "hung";
    return *result;
}

} // namespace

// curl alone would wait minutes for a SYN that is never answered; the connect limit ends it,
// long before the stall limit or the reply's deadline would. The limit is the connect's alone:
// a host that takes the connection and is slow to answer gets its time.
TEST(HttpRequestFaults, AConnectThatNeverCompletesEndsAtTheConnectLimitAlone)
{
    EXPECT_EQ(CurrentHttpLimits().connectTimeoutMs, 15000);
    HttpLimits limits = CurrentHttpLimits();
    limits.connectTimeoutMs = 400;
    limits.stallMs = 300000;
    limits.replyDeadlineMs = 300000;
    SetHttpLimits(limits);
    FullBacklog backlog;
    ASSERT_NE(backlog.port, 0);
    // A tenth of the other limits: a request still running then waits on one of those.
    EXPECT_EQ(RequestOnWorker("http://127.0.0.1:" + std::to_string(backlog.port) + "/x", 30000), "")
        << "the unanswered connect was not ended by the connect limit";

    FakeService fake;
    ASSERT_GT(fake.Start(), 0);
    fake.Route("GET", "/slow", [](const FakeRequest&, FakeReply& reply) {
        reply.Content("late", "text/plain");
        reply.delayMs = 1500;
    });
    EXPECT_EQ(RequestOnWorker(fake.BaseUrl() + "/slow", 30000), "late") << "the connect limit cut a slow reply";
    fake.Stop();
}

// A chunked reply has no length to refuse it by: the body cap ends it while it streams, and the
// rest is never read.
TEST(HttpRequestFaults, AnEndlessChunkedReplyEndsAtTheBodyCap)
{
    constexpr long long limit = 96LL << 20;
    EndlessChunks server(limit);
    EXPECT_EQ(RequestOnWorker("http://127.0.0.1:" + std::to_string(server.port) + "/x", 60000), "");
    ASSERT_TRUE(WaitUntil([&] { return server.ended.load(); }, 10000));
    EXPECT_LT(server.sent.load(), limit);
    EXPECT_GE(server.sent.load(), CurrentHttpLimits().maxBodyBytes - (1 << 20));
}

#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

// A loopback HTTP/1.1 server standing in for every remote endpoint of the program: the
// music API and web hosts, the lyrics service, the server script and the media they point
// at. Tests start it in-process on an ephemeral port; lumo-fake-service runs it on a fixed
// one. It answers one request per connection ("Connection: close") and records each
// request exactly as it arrived.
//
// Adding routes: write tools/fake-service/Fake<Area>.cpp with a
// `void Register<Area>Routes(FakeService&)`, declare it in FakeRoutes.h and call it from
// RegisterAllRoutes in FakeRoutes.cpp (one line). The program's main and
// StartWithAllRoutes() both go through RegisterAllRoutes. Every host the client knows is
// the same 127.0.0.1:port, so routes are told apart by path; where two areas share a path,
// register with the Host name the client sends (the host part of LUMO_*_HOST).

// One request as received: header lines in their order, the body's raw bytes.
struct FakeRequest
{
    std::string method;
    std::string target;                                       // raw path and query
    std::string path;                                         // target before "?"
    std::string query;                                        // target after "?"
    std::vector<std::pair<std::string, std::string>> headers; // in arrival order
    std::string body;
    std::chrono::steady_clock::time_point received{}; // when it had arrived whole

    // The first header of that name (ASCII case ignored), "" when absent.
    std::string Header(std::string_view name) const;
    // Whether a header of that name is present.
    bool HasHeader(std::string_view name) const;
    // A query or form-body parameter, percent-decoded; "" when absent.
    std::string Param(std::string_view name) const;
    // The Host header without its port, lower-cased.
    std::string Host() const;
};

// What a route answers, and how the bytes travel.
struct FakeReply
{
    int status = 200;
    std::vector<std::pair<std::string, std::string>> headers; // Content-Length is added (see framing)
    std::string body;
    long throttleBytesPerSecond = 0; // 0 = full speed
    long stallAfterBytes = -1;       // pause the body once this many bytes went out
    int stallMs = 0;
    long dropAfterBytes = -1;       // close the connection after this many body bytes
    bool dropWithoutReply = false;  // close before anything is written
    int delayMs = 0;                // wait before the reply starts
    bool bareLf = false;            // header lines end in LF alone, as some servers send them
    long long announcedLength = -1; // Content-Length sent in place of the body's size
    bool endless = false;           // the body is sent again and again until the client leaves
    enum class Framing { Length, Chunked, Close };
    Framing framing = Framing::Length; // how the body's end is told: Content-Length, chunks, or the close

    // Adds a header line.
    FakeReply& Header(std::string name, std::string value);
    // Sets a body with its Content-Type.
    FakeReply& Content(std::string bytes, std::string contentType);
};

// Scripted ways a route fails, applied after its handler ran.
enum class FakeFailure {
    None,
    EmptyBody,     // status kept, no body
    Html,          // an HTML error page in place of the body
    TruncatedJson, // the body cut in half
    Slow,          // the whole reply waits ms first
    Stall,         // the body stops for ms after `afterBytes` bytes (at or past its end: at its middle)
    Drop,          // the connection closes after `afterBytes` body bytes (at or past the body's end:
                   // at its middle; 0: no reply at all)
    NotFound,      // 404 with an HTML page
    Padded,        // the body grown to `afterBytes` bytes with trailing spaces: a reply that
                   // parses as before (JSON, a picture), only longer
};

class FakeService
{
  public:
    using Handler = std::function<void(const FakeRequest&, FakeReply&)>;

    FakeService();
    ~FakeService();
    FakeService(const FakeService&) = delete;
    FakeService& operator=(const FakeService&) = delete;

    // Listens on 127.0.0.1 (port 0 = an ephemeral one); returns the port, 0 on failure.
    int Start(int port = 0);
    // Registers every route module, then starts.
    int StartWithAllRoutes(int port = 0);
    // Stops listening (later connections are refused), ends open replies and joins every thread.
    void Stop();
    // The port listened on, 0 when stopped.
    int Port() const;
    // "http://127.0.0.1:port".
    std::string BaseUrl() const;

    // Answers method ("" = any) on path; a path ending in "*" matches every path with that
    // prefix. host "" = any host. A later registration of the same route replaces it.
    void Route(const std::string& method, const std::string& path, Handler handler, const std::string& host = "");

    // Scripts a failure for every request to path (exact, any method): `times` requests
    // (-1 = until cleared). ms is the wait of Slow and Stall.
    void SetFailure(const std::string& path, FakeFailure failure, int ms = 0, long afterBytes = 0, int times = -1);
    // Removes every scripted failure.
    void ClearFailures();
    // Limits replies to path ("" = every path) to this many bytes per second (0 = off).
    void SetThrottle(const std::string& path, long bytesPerSecond);

    // Every request received so far, in arrival order.
    std::vector<FakeRequest> Requests() const;
    // The requests whose path is path.
    std::vector<FakeRequest> RequestsTo(const std::string& path) const;
    // How many requests to path ("" = any) have arrived.
    int CountRequests(const std::string& path = "") const;
    // Blocks until count requests to path ("" = any) have arrived or the time is up.
    bool WaitForRequests(const std::string& path, int count, int timeoutMs);
    // Blocks until count replies to path have been written whole (a Slow one after its wait)
    // or the time is up.
    bool WaitForReplies(const std::string& path, int count, int timeoutMs);
    // Forgets the recorded requests.
    void ClearLog();
    // Also prints one line per request to stderr.
    void SetLogToStderr(bool on);
    // Runs the function for every request as it arrives, before it is answered (on the
    // connection's thread; empty: none). For tests that look at the client's state at that moment.
    void SetRequestObserver(std::function<void(const FakeRequest&)> observer);

    // The folder of the generated pictures and MP3s (LUMO_FAKE_MEDIA_DIR overrides it).
    static std::string MediaDir();

    // Waits ms unless the service stops first; false when it stopped.
    bool SleepUnlessStopped(int ms);

  private:
    struct RouteEntry
    {
        std::string method, path, host;
        // Shared, so that a request takes its handler without copying what the handler holds
        // (a route may hold a body of many megabytes) while the lock is held.
        std::shared_ptr<const Handler> handler;
    };
    struct FailureRule
    {
        FakeFailure failure = FakeFailure::None;
        int ms = 0;
        long afterBytes = 0;
        int times = -1;
    };

    void AcceptLoop(int listenFd);
    void ServeConnection(int fd, int connection);
    void JoinEndedConnections();
    FakeReply Answer(const FakeRequest& request);
    void ApplyFailure(const FakeRequest& request, FakeReply& reply);
    bool WriteReply(int fd, const FakeRequest& request, const FakeReply& reply);
    void Record(const FakeRequest& request);

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<RouteEntry> m_routes;
    std::map<std::string, FailureRule> m_failures;
    std::map<std::string, long> m_throttles;
    std::vector<FakeRequest> m_log;
    std::map<std::string, int> m_replied; // replies written whole, by path
    bool m_logToStderr = false;
    std::function<void(const FakeRequest&)> m_observer;

    std::atomic<bool> m_stopping{false};
    int m_listenFd = -1;
    int m_port = 0;
    std::thread m_acceptThread;
    std::vector<int> m_openFds;
    // Every connection's thread, joined by Stop; one that has ended is joined at the next accept,
    // so that a long-running service does not collect them.
    struct Connection
    {
        std::thread thread;
        bool ended = false;
    };
    std::map<int, Connection> m_connections; // by a number of their own: fds are reused
    int m_nextConnection = 0;
};

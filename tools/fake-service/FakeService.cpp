/*
 * Runs a small HTTP/1.1 server on the loopback interface for tests. Start binds the socket and
 * starts AcceptLoop on its own thread, which gives each accepted socket a thread running
 * ServeConnection. That thread reads one request, logs it through Record, picks a handler in
 * Answer and lets ApplyFailure inject configured faults. It then sends the result with WriteReply
 * and closes the connection. Routes, failure and throttle rules, the request log, reply counts and
 * the open sockets are shared under m_lock. m_changed wakes both the test waiters and the
 * service's own sleeps, and Stop shuts every socket down before joining the threads.
 */
#include "tools/fake-service/FakeService.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tools/fake-service/FakeRoutes.h"

namespace {

// A head that still lacks its blank line past this many bytes ends the connection with no reply.
constexpr size_t MaxHeadBytes = 1 << 20;
constexpr std::string_view HtmlPage = "<!DOCTYPE html><html><head><title>502 Bad Gateway</title></head>"
                                      "<body><h1>502 Bad Gateway</h1><hr><center>nginx</center></body></html>";
constexpr std::string_view NotFoundPage = "<!DOCTYPE html><html><head><title>404 Not Found</title></head>"
                                          "<body><h1>404 Not Found</h1></body></html>";

char Lower(char c)
{
    // ASCII-only folding; other bytes, such as those of UTF-8 text, pass unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

std::string PercentDecode(std::string_view text)
{
    std::string out;
    // Form decoding: '+' becomes a space and %XX becomes one byte, so "a%20b+c" gives "a b c". A
    // '%' without two hex digits after it is copied as it stands.
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

bool FindParam(std::string_view pairs, std::string_view name, std::string& value)
{
    size_t start = 0;
    // Names are compared after decoding, and the first match wins. A pair such as "flag" with no
    // '=' matches with an empty value, so true does not mean the value is non-empty.
    while (start <= pairs.size()) {
        size_t amp = pairs.find('&', start);
        std::string_view pair =
            pairs.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        size_t eq = pair.find('=');
        if (PercentDecode(pair.substr(0, eq)) == name) {
            value = eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
            return true;
        }
        if (amp == std::string_view::npos)
            break;
        start = amp + 1;
    }
    return false;
}

const char* Reason(int status)
{
    switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 204: return "No Content";
    case 206: return "Partial Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // A status missing from this table still goes out, with the reason Unknown.
    default: return "Unknown";
    }
}

bool SendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error instead of SIGPIPE. Short
        // writes loop until every byte is gone, and any error or zero return gives false.
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// A piece of the body as it goes out: itself, or one chunk of a chunked body.
bool SendPiece(int fd, std::string_view piece, bool chunked)
{
    if (!chunked)
        return SendAll(fd, piece);
    char size[24];
    // The chunk size is written in hex: a 300-byte piece goes out as "12c\r\n", the bytes, then
    // "\r\n". An empty piece would read as the final chunk, which is why WriteReply sends only
    // non-empty pieces.
    std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
    return SendAll(fd, size) && SendAll(fd, piece) && SendAll(fd, "\r\n");
}

void SetHeader(FakeReply& reply, const std::string& name, const std::string& value)
{
    // Replaces the first header of that name, ignoring case, or else appends one.
    // FakeReply::Header always appends, which lets several Set-Cookie lines coexist.
    for (auto& [n, v] : reply.headers) {
        if (SameName(n, name)) {
            v = value;
            return;
        }
    }
    reply.headers.emplace_back(name, value);
}

// Parses "METHOD target HTTP/x" and the header lines of a request head.
bool ParseHead(std::string_view head, FakeRequest& request)
{
    size_t lineEnd = head.find("\r\n");
    std::string_view line = head.substr(0, lineEnd);
    // The target lies between the first and the last space, so a request line with fewer than two
    // spaces is refused.
    size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
    if (sp1 == std::string_view::npos || sp2 == sp1)
        return false;
    request.method = std::string(line.substr(0, sp1));
    request.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    size_t q = request.target.find('?');
    request.path = request.target.substr(0, q);
    request.query = q == std::string::npos ? std::string() : request.target.substr(q + 1);
    // Header lines start after the request line's CRLF. The head passed in ends with one CRLF, so
    // its last line is complete.
    size_t at = lineEnd + 2;
    while (at < head.size()) {
        size_t end = head.find("\r\n", at);
        std::string_view h = head.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? head.size() : end + 2;
        if (h.empty())
            continue;
        // A line without a colon becomes a header named by the whole line, with an empty value.
        // Only leading blanks are trimmed from values.
        size_t colon = h.find(':');
        std::string_view name = h.substr(0, colon);
        std::string_view value = colon == std::string_view::npos ? std::string_view() : h.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        request.headers.emplace_back(std::string(name), std::string(value));
    }
    return true;
}

} // namespace

std::string FakeRequest::Header(std::string_view name) const
{
    // The first header of that name wins. Absent and empty headers both give "", and HasHeader
    // tells them apart.
    for (const auto& [n, v] : headers) {
        if (SameName(n, name))
            return v;
    }
    return {};
}

bool FakeRequest::HasHeader(std::string_view name) const
{
    return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return SameName(h.first, name); });
}

std::string FakeRequest::Param(std::string_view name) const
{
    std::string value;
    // The query wins over the body, and the body is read as form pairs whatever its Content-Type.
    if (FindParam(query, name, value) || FindParam(body, name, value))
        return value;
    return {};
}

std::string FakeRequest::Host() const
{
    std::string host = Header("Host");
    // Drops a port after the last ':' but leaves a bracketed IPv6 literal alone: "Api.Host:8080"
    // gives "api.host", and "[::1]:80" gives "[::1]". When Host is absent, the rfind test
    // short-circuits before back() runs.
    host = host.substr(0, host.rfind(':') == std::string::npos || host.back() == ']' ? std::string::npos
                                                                                     : host.rfind(':'));
    std::transform(host.begin(), host.end(), host.begin(), Lower);
    return host;
}

FakeReply& FakeReply::Header(std::string name, std::string value)
{
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

FakeReply& FakeReply::Content(std::string bytes, std::string contentType)
{
    body = std::move(bytes);
    SetHeader(*this, "Content-Type", contentType);
    return *this;
}

FakeService::FakeService() = default;

FakeService::~FakeService()
{
    Stop();
}

int FakeService::Start(int port)
{
    std::lock_guard guard(m_lock);
    // A second Start keeps the running socket and returns its port, whatever port is passed.
    if (m_listenFd >= 0)
        return m_port;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    // SO_REUSEADDR lets a restart bind the same port while old connections linger in TIME_WAIT.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    // Loopback only. Port 0 lets the system choose, and getsockname then reads back the port
    // actually bound.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 128) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        // A return of 0 reports any failure to create, bind or listen.
        return 0;
    }
    m_stopping = false;
    m_listenFd = fd;
    m_port = ntohs(address.sin_port);
    // The accept thread gets the fd by value, so it never reads m_listenFd.
    m_acceptThread = std::thread([this, fd] { AcceptLoop(fd); });
    return m_port;
}

int FakeService::StartWithAllRoutes(int port)
{
    // Routes go in before the socket opens, so the very first request already finds them.
    RegisterAllRoutes(*this);
    return Start(port);
}

void FakeService::Stop()
{
    int listenFd;
    {
        std::lock_guard guard(m_lock);
        listenFd = m_listenFd;
        // Stop on a stopped service does nothing, so the destructor can follow an explicit Stop.
        if (listenFd < 0)
            return;
        m_stopping = true;
        // The sockets first: a connection blocked in a read or a write of a stalled client
        // returns at once, so the joins below do not wait on the client.
        ::shutdown(listenFd, SHUT_RDWR);
        for (int fd : m_openFds)
            ::shutdown(fd, SHUT_RDWR);
    }
    m_changed.notify_all();
    // The accept thread leaves its loop once accept fails on the shut-down listening socket.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    // No connection starts any more: join every one, so that no route runs once Stop has
    // returned (routes capture what their test owns).
    std::map<int, Connection> connections;
    {
        std::lock_guard guard(m_lock);
        // Connections are taken out under the lock but joined outside it, because each ending
        // connection takes m_lock to mark itself.
        connections.swap(m_connections);
    }
    for (auto& [number, connection] : connections)
        connection.thread.join();
    std::lock_guard guard(m_lock);
    ::close(listenFd);
    // From here on Port reads 0, and a later Start opens a new socket.
    m_listenFd = -1;
    m_port = 0;
}

int FakeService::Port() const
{
    std::lock_guard guard(m_lock);
    return m_port;
}

std::string FakeService::BaseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(Port());
}

void FakeService::Route(const std::string& method, const std::string& path, Handler handler, const std::string& host)
{
    std::lock_guard guard(m_lock);
    // Keeps one entry per method, path and host, so a new handler replaces the old one. New
    // entries go at the end and Answer searches from the end, so among overlapping patterns the
    // latest registration wins.
    std::erase_if(m_routes,
                  [&](const RouteEntry& r) { return r.method == method && r.path == path && r.host == host; });
    // The handler is held by shared_ptr so Answer can run it outside the lock, even if Route
    // replaces it meanwhile.
    m_routes.push_back({method, path, host, std::make_shared<const Handler>(std::move(handler))});
}

void FakeService::SetFailure(const std::string& path, FakeFailure failure, int ms, long afterBytes, int times)
{
    std::lock_guard guard(m_lock);
    // One rule per path, replacing any earlier one. times counts down once per request; a negative
    // times never counts down, so the rule then applies to every request.
    m_failures[path] = FailureRule{failure, ms, afterBytes, times};
}

void FakeService::ClearFailures()
{
    std::lock_guard guard(m_lock);
    m_failures.clear();
}

void FakeService::SetThrottle(const std::string& path, long bytesPerSecond)
{
    std::lock_guard guard(m_lock);
    // The path "" is the fallback for paths without their own entry, and a rate of 0 or less
    // disables throttling.
    m_throttles[path] = bytesPerSecond;
}

std::vector<FakeRequest> FakeService::Requests() const
{
    std::lock_guard guard(m_lock);
    return m_log;
}

std::vector<FakeRequest> FakeService::RequestsTo(const std::string& path) const
{
    std::lock_guard guard(m_lock);
    std::vector<FakeRequest> found;
    std::copy_if(m_log.begin(), m_log.end(), std::back_inserter(found),
                 [&](const FakeRequest& r) { return r.path == path; });
    return found;
}

int FakeService::CountRequests(const std::string& path) const
{
    std::lock_guard guard(m_lock);
    // An empty path counts every request.
    return static_cast<int>(std::count_if(m_log.begin(), m_log.end(),
                                          [&](const FakeRequest& r) { return path.empty() || r.path == path; }));
}

bool FakeService::WaitForRequests(const std::string& path, int count, int timeoutMs)
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] {
        // Counts the log, so ClearLog starts this count again; it returns false on timeout.
        // WaitForReplies counts replies instead, which ClearLog leaves alone.
        return std::count_if(m_log.begin(), m_log.end(),
                             [&](const FakeRequest& r) { return path.empty() || r.path == path; }) >= count;
    });
}

bool FakeService::WaitForReplies(const std::string& path, int count, int timeoutMs)
{
    std::unique_lock guard(m_lock);
    // m_replied is never cleared, so this waits for the path's total number of replies since the
    // service was constructed.
    return m_changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&] { return m_replied[path] >= count; });
}

void FakeService::ClearLog()
{
    std::lock_guard guard(m_lock);
    m_log.clear();
}

void FakeService::SetLogToStderr(bool on)
{
    std::lock_guard guard(m_lock);
    m_logToStderr = on;
}

std::string FakeService::MediaDir()
{
    // A non-empty LUMO_FAKE_MEDIA_DIR wins over the default fixed at build time.
    if (const char* dir = std::getenv("LUMO_FAKE_MEDIA_DIR"); dir && *dir)
        return dir;
    return LUMO_FAKE_MEDIA_DIR_DEFAULT;
}

bool FakeService::SleepUnlessStopped(int ms)
{
    std::unique_lock guard(m_lock);
    // Returns true when the full time passed, and false as soon as Stop sets m_stopping (at once
    // if it already has). A negative time counts as 0.
    return !m_changed.wait_for(guard, std::chrono::milliseconds(std::max(ms, 0)), [this] { return m_stopping.load(); });
}

void FakeService::AcceptLoop(int listenFd)
{
    while (!m_stopping) {
        int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // EINTR and ECONNABORTED concern only one attempt, so accepting goes on.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            break; // the listening socket was shut down
        }
        // Reaping here keeps finished threads from piling up during a long run.
        JoinEndedConnections();
        std::lock_guard guard(m_lock);
        // Rechecked under the lock that Stop uses to shut sockets down. A socket accepted after
        // that point would escape the shutdown, so it is closed unserved.
        if (m_stopping) {
            ::close(fd);
            break;
        }
        // Registered so Stop can shut the socket down while its thread is blocked in recv or send.
        m_openFds.push_back(fd);
        const int number = m_nextConnection++;
        m_connections[number].thread = std::thread([this, fd, number] { ServeConnection(fd, number); });
    }
}

void FakeService::JoinEndedConnections()
{
    std::vector<std::thread> ended;
    {
        std::lock_guard guard(m_lock);
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (it->second.ended) {
                // Threads are moved out under the lock and joined outside it, so other threads are
                // not held up while one finishes returning.
                ended.push_back(std::move(it->second.thread));
                it = m_connections.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (std::thread& thread : ended)
        thread.join();
}

void FakeService::ServeConnection(int fd, int connection)
{
    // A client that stays silent for 10 seconds ends the connection without a reply.
    timeval timeout{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    std::string data;
    char buffer[16384];
    size_t headEnd = std::string::npos;
    bool sentContinue = false;
    FakeRequest request;
    bool complete = false;
    while (!m_stopping) {
        if (headEnd == std::string::npos) {
            // The whole buffer is searched on each pass until the blank line appears. The head
            // handed to ParseHead keeps its last CRLF.
            headEnd = data.find("\r\n\r\n");
            if (headEnd != std::string::npos && !ParseHead(std::string_view(data).substr(0, headEnd + 2), request))
                break;
        }
        if (headEnd != std::string::npos) {
            // A missing Content-Length reads as 0, so such a request has an empty body, and bytes
            // past the announced length are ignored. Example: Content-Length 5 with 3 body bytes
            // read goes back to recv for the rest.
            size_t wanted = static_cast<size_t>(std::strtoull(request.Header("Content-Length").c_str(), nullptr, 10));
            if (data.size() - (headEnd + 4) >= wanted) {
                request.body = data.substr(headEnd + 4, wanted);
                complete = true;
                break;
            }
            // Sent at most once, and only while body bytes are still missing.
            if (!sentContinue && SameName(request.Header("Expect"), "100-continue")) {
                sentContinue = SendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n");
            }
        } else if (data.size() > MaxHeadBytes) {
            break;
        }
        // An error, the receive timeout or the peer closing ends the connection without a reply.
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        data.append(buffer, static_cast<size_t>(n));
    }

    if (complete) {
        request.received = std::chrono::steady_clock::now();
        // Logged before the handler runs, so WaitForRequests returns even when the reply is
        // delayed or dropped.
        Record(request);
        FakeReply reply = Answer(request);
        ApplyFailure(request, reply);
        // A Stop during the delay skips the reply altogether.
        if (SleepUnlessStopped(reply.delayMs)) {
            WriteReply(fd, request, reply);
            {
                std::lock_guard guard(m_lock);
                // Counted after the write, whether or not the write succeeded.
                ++m_replied[request.path];
            }
            m_changed.notify_all();
        }
    }

    ::shutdown(fd, SHUT_WR);
    std::lock_guard guard(m_lock);
    // Removed from m_openFds under the lock before close, so Stop never shuts down an fd number
    // that a new socket has reused.
    std::erase(m_openFds, fd);
    ::close(fd);
    // Stop may have taken the thread already; then it joins it.
    if (auto it = m_connections.find(connection); it != m_connections.end())
        it->second.ended = true;
}

FakeReply FakeService::Answer(const FakeRequest& request)
{
    std::shared_ptr<const Handler> handler;
    {
        std::lock_guard guard(m_lock);
        const std::string host = request.Host();
        auto matches = [&](const RouteEntry& r, bool wantHost) {
            if (wantHost ? r.host != host : !r.host.empty())
                return false;
            bool methodOk =
                r.method.empty() || r.method == request.method || (r.method == "GET" && request.method == "HEAD");
            bool pathOk = r.path.ends_with('*')
                              ? request.path.starts_with(std::string_view(r.path).substr(0, r.path.size() - 1))
                              : request.path == r.path;
            return methodOk && pathOk;
        };
        for (bool wantHost : {true, false}) {
            auto it = std::find_if(m_routes.rbegin(), m_routes.rend(),
                                   [&](const RouteEntry& r) { return matches(r, wantHost); });
            if (it != m_routes.rend()) {
                handler = it->handler;
                break;
            }
        }
    }
    FakeReply reply;
    // No matching route, or an empty handler, answers with the 404 page.
    if (handler && *handler) {
        (*handler)(request, reply);
    } else {
        reply.status = 404;
        reply.Content(std::string(NotFoundPage), "text/html");
    }
    return reply;
}

void FakeService::ApplyFailure(const FakeRequest& request, FakeReply& reply)
{
    FailureRule rule;
    {
        std::lock_guard guard(m_lock);
        auto throttle = m_throttles.find(request.path);
        if (throttle == m_throttles.end())
            throttle = m_throttles.find("");
        if (throttle != m_throttles.end() && throttle->second > 0)
            reply.throttleBytesPerSecond = throttle->second;
        auto it = m_failures.find(request.path);
        // A rule whose times has reached 0 stays in the map but no longer applies.
        if (it == m_failures.end() || it->second.times == 0)
            return;
        if (it->second.times > 0)
            --it->second.times;
        rule = it->second;
    }
    // A stall or a drop past the body's end would let the whole reply through: it falls in the
    // body's middle instead, so that the fault is one whatever the body's size.
    const std::size_t paddedBytes = static_cast<std::size_t>(std::max(rule.afterBytes, 0L));
    // An afterBytes of 0 or less makes Drop answer nothing at all.
    const bool noReply = rule.afterBytes <= 0;
    if (!noReply && static_cast<size_t>(rule.afterBytes) >= reply.body.size())
        rule.afterBytes = static_cast<long>(reply.body.size() / 2);
    switch (rule.failure) {
    case FakeFailure::None: break;
    // Headers stay; unless announcedLength is set, WriteReply derives Content-Length from the
    // emptied body.
    case FakeFailure::EmptyBody: reply.body.clear(); break;
    case FakeFailure::Html: reply.Content(std::string(HtmlPage), "text/html"); break;
    // Keeps half the bytes, e.g. 101 of 202. The Content-Length sent matches the cut body, so the
    // client receives a complete reply holding a cut document.
    case FakeFailure::TruncatedJson: reply.body.resize(reply.body.size() / 2); break;
    case FakeFailure::Slow: reply.delayMs = rule.ms; break;
    case FakeFailure::Stall:
        reply.stallAfterBytes = rule.afterBytes;
        reply.stallMs = rule.ms;
        break;
    case FakeFailure::Drop:
        if (noReply)
            reply.dropWithoutReply = true;
        else
            reply.dropAfterBytes = rule.afterBytes;
        break;
    case FakeFailure::NotFound:
        reply.status = 404;
        reply.Content(std::string(NotFoundPage), "text/html");
        break;
    // Pads with spaces up to afterBytes; a body already that long is left as it is.
    case FakeFailure::Padded: reply.body.resize(std::max(reply.body.size(), paddedBytes), ' '); break;
    }
}

bool FakeService::WriteReply(int fd, const FakeRequest& request, const FakeReply& reply)
{
    if (reply.dropWithoutReply)
        return false;
    const std::string eol = reply.bareLf ? "\n" : "\r\n";
    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + Reason(reply.status) + eol;
    for (const auto& [name, value] : reply.headers) {
        // Any Content-Length or Connection header set by the handler is dropped, because framing
        // is decided here.
        if (!SameName(name, "Content-Length") && !SameName(name, "Connection"))
            head += name + ": " + value + eol;
    }
    const bool chunked = reply.framing == FakeReply::Framing::Chunked;
    // announcedLength overrides the real size, so a reply can claim more or fewer bytes than it
    // sends. An endless reply, or one with any other framing, gets no length and ends with the
    // connection.
    if (reply.announcedLength >= 0)
        head += "Content-Length: " + std::to_string(reply.announcedLength) + eol;
    else if (chunked)
        head += "Transfer-Encoding: chunked" + eol;
    else if (!reply.endless && reply.framing == FakeReply::Framing::Length)
        head += "Content-Length: " + std::to_string(reply.body.size()) + eol;
    head += "Connection: close" + eol + eol;
    if (!SendAll(fd, head))
        return false;
    if (request.method == "HEAD")
        return true;
    // Repeats the body until Stop or a failed send, and returns false since it never finishes
    // normally.
    if (reply.endless) {
        while (!reply.body.empty() && !m_stopping) {
            if (!SendAll(fd, reply.body))
                return false;
        }
        return false;
    }

    const std::string_view body = reply.body;
    // A throttled body goes out in pieces of a twentieth of the rate, one per 50 ms sleep: 4000
    // bytes per second gives 200-byte pieces. Unthrottled pieces are 64 KiB.
    const size_t piece = reply.throttleBytesPerSecond > 0
                             ? std::max<size_t>(1, static_cast<size_t>(reply.throttleBytesPerSecond / 20))
                             : 65536;
    size_t sent = 0;
    bool stalled = false;
    while (sent < body.size()) {
        size_t next = std::min(body.size(), sent + piece);
        // Cuts the piece at the stall point so the pause falls exactly there.
        if (!stalled && reply.stallAfterBytes >= 0 && static_cast<size_t>(reply.stallAfterBytes) < next) {
            next = std::max(sent, static_cast<size_t>(reply.stallAfterBytes));
        }
        if (reply.dropAfterBytes >= 0)
            next = std::min(next, static_cast<size_t>(reply.dropAfterBytes));
        if (next > sent && !SendPiece(fd, body.substr(sent, next - sent), chunked))
            return false;
        sent = next;
        // Returns false once the drop point is reached, and the caller then closes the socket in
        // the middle of the body.
        if (reply.dropAfterBytes >= 0 && sent >= static_cast<size_t>(reply.dropAfterBytes))
            return false;
        if (!stalled && reply.stallAfterBytes >= 0 && sent >= static_cast<size_t>(reply.stallAfterBytes)) {
            stalled = true;
            // Sleeps once; a Stop during the stall abandons the reply.
            if (!SleepUnlessStopped(reply.stallMs))
                return false;
        }
        if (reply.throttleBytesPerSecond > 0 && sent < body.size() && !SleepUnlessStopped(50))
            return false;
    }
    // The zero-size chunk ends a chunked body.
    return !chunked || SendAll(fd, "0\r\n\r\n");
}

void FakeService::SetRequestObserver(std::function<void(const FakeRequest&)> observer)
{
    std::lock_guard guard(m_lock);
    m_observer = std::move(observer);
}

void FakeService::Record(const FakeRequest& request)
{
    bool print;
    std::function<void(const FakeRequest&)> observer;
    {
        std::lock_guard guard(m_lock);
        m_log.push_back(request);
        print = m_logToStderr;
        // The observer is copied here and called after the lock is released, so it can call back
        // into the service.
        observer = m_observer;
    }
    // Wakes any WaitForRequests callers.
    m_changed.notify_all();
    if (observer)
        observer(request);
    if (print)
        std::fprintf(stderr, "%s %s (%zu bytes)\n", request.method.c_str(), request.target.c_str(),
                     request.body.size());
}

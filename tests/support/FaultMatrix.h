#pragma once

// The ways a remote service fails, put on the fake's routes one at a time, with what the fault
// matrices check around each case: the window's thread keeps handling events and memory stays
// bounded.

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/HttpRequest.h"
#include "tests/support/EventGapWatch.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/LoopbackSocket.h"
#include "tests/support/Sanitizers.h"
#include "tools/fake-service/FakeCatalogueJson.h"
#include "tools/fake-service/FakeRoutes.h"
#include "tools/fake-service/FakeService.h"

enum class Fault {
    EmptyBody,
    Html,
    TruncatedJson,
    SlowPastTheTimeOut,
    StalledMidBody,
    Dropped,
    NotFound,
    DeepNesting,
    InvalidUtf8,
    HugeBody,
    GiantPicture,
    RefusedPort,
    OverTheTextCap
};

// Every fault with its case name. RefusedPort, the last, is no reply at all but a host where
// nothing listens.
inline constexpr std::array<std::pair<Fault, const char*>, 12> Faults = {{
    {Fault::EmptyBody, "EmptyBody"},
    {Fault::Html, "Html"},
    {Fault::TruncatedJson, "TruncatedJson"},
    {Fault::SlowPastTheTimeOut, "SlowPastTheTimeOut"},
    {Fault::StalledMidBody, "StalledMidBody"},
    {Fault::Dropped, "Dropped"},
    {Fault::NotFound, "NotFound"},
    {Fault::DeepNesting, "DeepNesting"},
    {Fault::InvalidUtf8, "InvalidUtf8"},
    {Fault::HugeBody, "HugeBody"},
    {Fault::GiantPicture, "GiantPicture"},
    {Fault::RefusedPort, "RefusedPort"},
}};

// A text reply over the cap of text replies (4 MiB) and under every other limit: the target's own
// reply, which would parse, padded to 5 MiB. It is no case of the shared matrices, whose requests
// include songs and pictures (which may be that long); the window's text requests meet it.
inline constexpr std::pair<Fault, const char*> OverTheTextCapFault = {Fault::OverTheTextCap, "OverTheTextCap"};

// What a port where nothing listens stands in for when the target meets RefusedPort: every
// deployment host, one of them, or the pictures or the songs that the replies point at.
enum class RefusedAt { AllHosts, ApiHost, ScriptHost, LyricsHost, Pictures, Songs };

// The requests of one kind: a name for its cases, the method and every path they go to.
struct FaultTarget
{
    const char* name;
    const char* method;
    std::vector<std::string> paths;
    RefusedAt refusedAt = RefusedAt::AllHosts;
};

namespace fault_detail {

inline std::uint32_t Crc32(std::string_view bytes)
{
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

inline std::string BigEndian32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

inline std::string PngChunk(const std::string& type, const std::string& data)
{
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian32(Crc32(type + data));
}

} // namespace fault_detail

// A valid PNG header that claims 100000 x 100000 pixels, with almost no data behind it.
inline std::string GiantPng()
{
    using namespace fault_detail;
    const std::string header = BigEndian32(100000) + BigEndian32(100000) + std::string("\x08\x06\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) +
           PngChunk("IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9)) + PngChunk("IEND", "");
}

inline std::string DeepJson()
{
    return std::string(200000, '[') + std::string(200000, ']');
}

// A reply that parses, with invalid UTF-8 in every text and no "state".
inline std::string InvalidUtf8Json()
{
    return "{\"result\":{\"data\":[{\"id\":\"\xff\xfe\",\"name\":\"\xc0\xaf\xed\xa0\x80\",\"source\":\"\x80\"}],"
           "\"info\":\"\xf8\x88\x80\x80\x80\"}}";
}

// The memory a case may reach, the fake service's in the same process included.
inline constexpr double MemoryBoundMb = UnderAddressSanitizer ? 1200 : 400;

inline double RssMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return -1;
}

// A loopback port where nothing listens: the socket is bound, so no one else takes the port,
// but never listens, so every connection to it is refused.
class RefusedPort
{
  public:
    RefusedPort()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        m_port = BindLoopback(m_fd, address);
    }
    ~RefusedPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    int Port() const { return m_port; }

  private:
    int m_fd = -1;
    int m_port = 0;
};

// The process's one refused port.
inline int RefusedPortNumber()
{
    static const RefusedPort port;
    return port.Port();
}

// Points what the target stands for at the refused port.
inline void RefuseTarget(const FaultTarget& target)
{
    const std::string host = "127.0.0.1:" + std::to_string(RefusedPortNumber());
    switch (target.refusedAt) {
    case RefusedAt::AllHosts: PointHostsAt(RefusedPortNumber()); break;
    case RefusedAt::ApiHost: setenv("LUMO_API_HOST", host.c_str(), 1); break;
    case RefusedAt::ScriptHost: setenv("LUMO_SCRIPT_HOST", host.c_str(), 1); break;
    case RefusedAt::LyricsHost: setenv("LUMO_LYRICS_HOST", host.c_str(), 1); break;
    case RefusedAt::Pictures: RedirectFakeMedia(FakeMediaKind::Pictures, host); break;
    case RefusedAt::Songs: RedirectFakeMedia(FakeMediaKind::Songs, host); break;
    }
}

// Puts the fault on every path of the target; RefusedPort points the target at the refused port.
inline void InjectFault(FakeService& fake, const FaultTarget& target, Fault fault)
{
    const auto answer = [&](std::string body, const std::string& type) {
        for (const std::string& path : target.paths)
            fake.Route(target.method, path,
                       [body, type](const FakeRequest&, FakeReply& reply) { reply.Content(body, type); });
    };
    const auto fail = [&](FakeFailure failure, int ms, long afterBytes) {
        for (const std::string& path : target.paths)
            fake.SetFailure(path, failure, ms, afterBytes);
    };
    switch (fault) {
    case Fault::EmptyBody: fail(FakeFailure::EmptyBody, 0, 0); break;
    case Fault::Html: fail(FakeFailure::Html, 0, 0); break;
    case Fault::TruncatedJson: fail(FakeFailure::TruncatedJson, 0, 0); break;
    case Fault::SlowPastTheTimeOut: fail(FakeFailure::Slow, 4000, 0); break;
    case Fault::StalledMidBody: fail(FakeFailure::Stall, 4000, 40); break;
    case Fault::Dropped: fail(FakeFailure::Drop, 0, 40); break;
    case Fault::NotFound: fail(FakeFailure::NotFound, 0, 0); break;
    case Fault::DeepNesting: answer(DeepJson(), "application/json"); break;
    case Fault::InvalidUtf8: answer(InvalidUtf8Json(), "application/json"); break;
    case Fault::HugeBody:
        // 40 MiB announced and sent, as 64 KiB sent again and again until the client leaves: the
        // fake, in the test's own process, holds no copy of the whole body per route and request
        // (eight avatars fetched at once were 320 MB of its memory, which the memory bound counted).
        for (const std::string& path : target.paths)
            fake.Route(target.method, path, [](const FakeRequest&, FakeReply& reply) {
                reply.Content(std::string(64 << 10, '['), "application/json");
                reply.endless = true;
                reply.announcedLength = 40LL << 20;
            });
        break;
    case Fault::GiantPicture: answer(GiantPng(), "image/png"); break;
    case Fault::RefusedPort: RefuseTarget(target); break;
    case Fault::OverTheTextCap: fail(FakeFailure::Padded, 0, static_cast<long>(TextReplyCap + (1 << 20))); break;
    }
}

// The fake well again: no failure, every route as registered at its start, every host and
// media URL on it.
inline void HealFaults(FakeService& fake)
{
    fake.ClearFailures();
    RegisterAllRoutes(fake);
    PointHostsAt(fake.Port());
    RedirectFakeMedia(FakeMediaKind::Pictures, "");
    RedirectFakeMedia(FakeMediaKind::Songs, "");
}

// How many requests went to the target's paths.
inline int CountTargetRequests(const FakeService& fake, const FaultTarget& target)
{
    int count = 0;
    for (const std::string& path : target.paths)
        count += fake.CountRequests(path);
    return count;
}

// Time-outs short enough that a case with a slow or stalled reply ends in seconds: the fake's
// 4 s waits lie past them.
inline void UseShortHttpLimits()
{
    HttpLimits limits = CurrentHttpLimits();
    limits.connectTimeoutMs = 2000;
    limits.stallMs = 1500;
    SetHttpLimits(limits);
}

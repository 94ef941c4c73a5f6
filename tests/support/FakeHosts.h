#pragma once

#include <cstdlib>
#include <string>

#include "tools/fake-service/FakeService.h"

// The song-id offset the fake server script and the client share in tests.
inline constexpr const char* TestSongIdOffset = "73519";

// Points every deployment host of the client at 127.0.0.1:port.
inline void PointHostsAt(int port)
{
    const std::string host = "127.0.0.1:" + std::to_string(port);
    for (const char* variable : {"LUMO_SCRIPT_HOST", "LUMO_API_HOST", "LUMO_WEB_HOST", "LUMO_LYRICS_HOST"})
        setenv(variable, host.c_str(), 1);
}

// Starts the fake service with every route on an ephemeral loopback port and
// points every deployment host of the client at it. Returns the port (0 on failure).
inline int StartFakeForAllHosts(FakeService& fake)
{
    const int port = fake.StartWithAllRoutes(0);
    PointHostsAt(port);
    setenv("LUMO_SONG_ID_OFFSET", TestSongIdOffset, 1);
    return port;
}

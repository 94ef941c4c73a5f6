#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Where the program's remote services live. Each value has a built-in default
// fixed at build time and can be overridden by an environment variable at run
// time; an empty host means "not configured" and requests to it fail as if the
// host could not be reached. A host is "host" or "host:port" (plain HTTP), or
// "https://host[:port]" for a deployment that speaks TLS.

// Host ("host" or "host:port") of the server script (LUMO_SCRIPT_HOST).
std::string ServerScriptHost();

// Host of the music service's API for the mobile app (LUMO_API_HOST).
std::string ApiHost();

// Host of the music service's web site, which serves the hot charts (LUMO_WEB_HOST).
std::string WebHost();

// Host of the public lyrics service (LUMO_LYRICS_HOST).
std::string LyricsHost();

// The number shared with the server script to split song ids (LUMO_SONG_ID_OFFSET); 0 when not configured.
std::int64_t SongIdOffset();

// The code that unlocks the extra status figures (LUMO_ADMIN_CODE); none when not configured.
std::optional<std::int64_t> AdminStatisticsCode();

// "http://" + host + path (the host itself when it names https), or "" when the host is not configured.
std::string DeploymentUrl(const std::string& host, const std::string& path);

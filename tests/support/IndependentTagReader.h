#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

// Reads an MP3 file's ID3 tag with mutagen, a tag reader that shares nothing with ours, run by
// Debian's own Python (whose modules the system's python3-mutagen package provides). Gives
// {"version": [2, 3, 0], "size": tag bytes with the header, "frames": {id: {...}}}, where a
// frame holds what mutagen made of it: "encoding", "text" (a list, or one text for USLT),
// "lang", "desc", "url", "mime", "type", "data" (base64); texts are UTF-8. Null when mutagen
// could not read a tag (or is missing: the test then fails with mutagen's message).
nlohmann::json ReadTagIndependently(const std::filesystem::path& file);

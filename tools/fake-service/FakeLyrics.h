#pragma once

#include <string>
#include <string_view>

// The fake public lyrics service: "/search" answers candidates for a keyword, "/download"
// the base64 LRC of a candidate. Every keyword whose last number is not a multiple of 4
// has lyrics: a decoy candidate first, then the keyword's own song.

// The LRC text (UTF-8, CR LF lines) the service holds for a song name.
std::string FakeLyricsText(std::string_view song);

// The candidate id and access key of a song name on the service.
std::string FakeLyricsId(std::string_view song);
std::string FakeLyricsAccessKey(std::string_view id);

// Base64 of the bytes (standard alphabet, padded).
std::string FakeBase64(std::string_view bytes);

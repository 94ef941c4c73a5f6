#pragma once

#include <string>
#include <string_view>

struct FakeRequest;
struct FakeReply;

// Names of the generated media files in FakeService::MediaDir(), served as /media/<name>.
namespace FakeMediaFile {
inline constexpr std::string_view Tone10s = "tone-10s.mp3"; // 440 Hz, 44100 Hz stereo, 128 kbit/s CBR
inline constexpr std::string_view Tone60s = "tone-60s.mp3"; // 440 Hz, same format
inline constexpr std::string_view Steps = "steps.mp3";      // ten 1 s tones, 300 Hz rising by 100 Hz
inline constexpr std::string_view CoverPng = "cover.png";   // 300 x 300
inline constexpr std::string_view CoverJpg = "cover.jpg";   // 300 x 300
inline constexpr std::string_view AvatarPng = "avatar.png"; // 100 x 100
} // namespace FakeMediaFile

// The bytes of a media file, "" when there is none by that name.
std::string ReadMediaFile(std::string_view name);

// The URL path of a media file ("/media/" + name).
std::string MediaPath(std::string_view name);

// Answers with the bytes, honouring a "Range: bytes=a-b" request (206 with Content-Range,
// 416 when it starts beyond the end) and announcing Accept-Ranges, unless the query says
// ranges=0. Query parameters throttle=<bytes/s>, stall_after=<bytes>&stall_ms=<ms> shape the
// transfer; framing=chunked or framing=close send the body without a Content-Length; endless=1
// repeats the bytes until the client leaves (announce=<n> then claims a Content-Length of n).
void ServeBytes(const FakeRequest& request, FakeReply& reply, std::string bytes, const std::string& contentType);

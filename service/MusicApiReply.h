#pragma once

#include <string>

class JsonReader;

// Reading the music service's replies, parsed by the caller's own JsonReader.

// What a reply's "state" says.
enum class ApiState { Accepted, Refused, Neither };

// "state" read as a number: 1 accepted, 0 (a missing member too) refused, anything else neither.
ApiState StateAsNumber(const JsonReader& reply);

// "state" read as text: "1" accepted, "0" refused, anything else (missing too) neither.
ApiState StateAsText(const JsonReader& reply);

// The service's error text of a refused login or search ("message").
std::string ServiceMessage(const JsonReader& reply);

// The service's error text of a refused code or registration request ("error.message").
std::string ServiceErrorMessage(const JsonReader& reply);

// Where a reply's songs are: "result.data", and "result.sounds" in the likes reply.
extern const char* const SongsPath;
extern const char* const LikedSongsPath;

// One song of a reply, every member as text ("" when missing).
struct ApiSong
{
    std::string id;
    std::string name;
    std::string source;     // URL of the audio file
    std::string userName;   // "user.name"
    std::string userId;     // "user.id" (channel playlists)
    std::string flatUserId; // "user_id" (hot recommendation, charts)
    std::string pic;        // cover picture (channel playlists)
    std::string pic100;     // 100-pixel cover picture (hot recommendation, charts)
};

// Element index (from 0) of the song array at arrayPath.
ApiSong ReadApiSong(const JsonReader& reply, const std::string& arrayPath, int index);

// One bullet comment of the bullet-comment reply.
struct ApiBulletComment
{
    std::string avatar50; // "user.avatar_50": URL of the author's 50-pixel avatar
    std::string userName; // "user.name"
    std::string content;
};

// Element index (from 0) of "result.data" in the bullet-comment reply.
ApiBulletComment ReadBulletComment(const JsonReader& reply, int index);

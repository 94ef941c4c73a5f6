#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tools/fake-service/FakeCatalogue.h"

struct FakeRequest;

// The catalogue as the remote services write it: song and channel objects with
// media URLs on the fake's own address (taken from the request's Host line).

// "http://" + the Host the client addressed.
std::string FakeBaseUrl(const FakeRequest& request);

// Where the replies send the client for pictures (covers, avatars) or for songs: "" the fake's
// own address (the default), else "host:port", e.g. a port where nothing listens. For tests
// whose fault is a media host that cannot be reached; process-wide.
enum class FakeMediaKind { Pictures, Songs };
void RedirectFakeMedia(FakeMediaKind kind, const std::string& hostAndPort);

// URL of picture number n, of an avatar, and of the MP3 of a song.
std::string FakePictureUrl(const FakeRequest& request, int n);
std::string FakeAvatarUrl(const FakeRequest& request);
std::string FakeSongSourceUrl(const FakeRequest& request, const FakeSong& song);

// A song object with every member any reply carries: id, name, source, pic, pic_100,
// user {id, name, avatar_50}, user_id, info, create_time.
nlohmann::json FakeSongJson(const FakeRequest& request, const FakeSong& song);

// {"state": state, "result": {"data": [songs]}} style payload for a list of songs.
nlohmann::json FakeSongArray(const FakeRequest& request, const std::vector<const FakeSong*>& songs);

// A JSON reply with the service's content type.
struct FakeReply;
void ReplyJson(FakeReply& reply, const nlohmann::json& value);

// Page (from 1) of size items out of a list; empty beyond the end.
template <class T> std::vector<T> FakePageOf(const std::vector<T>& items, int page, int size)
{
    std::vector<T> out;
    if (page < 1)
        return out;
    for (std::size_t i = static_cast<std::size_t>(page - 1) * size;
         i < items.size() && i < static_cast<std::size_t>(page) * size; ++i)
        out.push_back(items[i]);
    return out;
}

// A decimal id parameter, -1 when it is not decimal digits.
std::int64_t FakeIdParam(const std::string& text);

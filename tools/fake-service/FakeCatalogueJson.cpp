/*
 * Turns catalogue songs into the JSON objects the fake service replies with, and builds the media
 * URLs inside them. URLs start from the request's Host header unless RedirectFakeMedia has set a
 * host for pictures or songs. That process-wide choice lives in mediaHosts behind mediaLock, so
 * route threads and test code can set and read it concurrently. Also holds the JSON reply helper
 * and the strict decimal id parser that routes use.
 */
#include "tools/fake-service/FakeCatalogueJson.h"

#include <charconv>
#include <mutex>

#include "tools/fake-service/FakeMedia.h"
#include "tools/fake-service/FakeService.h"

std::string FakeBaseUrl(const FakeRequest& request)
{
    return "http://" + request.Header("Host");
}

namespace {

std::mutex mediaLock;
// Indexed by FakeMediaKind's value (0 pictures, 1 songs); an empty entry means the request's own
// host.
std::string mediaHosts[2]; // by FakeMediaKind

std::string MediaBaseUrl(const FakeRequest& request, FakeMediaKind kind)
{
    std::lock_guard guard(mediaLock);
    const std::string& host = mediaHosts[static_cast<int>(kind)];
    return host.empty() ? FakeBaseUrl(request) : "http://" + host;
}

} // namespace

void RedirectFakeMedia(FakeMediaKind kind, const std::string& hostAndPort)
{
    std::lock_guard guard(mediaLock);
    mediaHosts[static_cast<int>(kind)] = hostAndPort;
}

std::string FakePictureUrl(const FakeRequest& request, int n)
{
    // Odd numbers get the JPEG and even numbers the PNG, so cover 3 is served as cover.jpg.
    return MediaBaseUrl(request, FakeMediaKind::Pictures) +
           MediaPath(n % 2 ? FakeMediaFile::CoverJpg : FakeMediaFile::CoverPng);
}

std::string FakeAvatarUrl(const FakeRequest& request)
{
    return MediaBaseUrl(request, FakeMediaKind::Pictures) + MediaPath(FakeMediaFile::AvatarPng);
}

std::string FakeSongSourceUrl(const FakeRequest& request, const FakeSong& song)
{
    // Mostly short songs, so tests that play through a list stay quick.
    const auto name = song.id % 5 == 0   ? FakeMediaFile::Steps
                      : song.id % 7 == 0 ? FakeMediaFile::Tone60s
                                         : FakeMediaFile::Tone10s;
    return MediaBaseUrl(request, FakeMediaKind::Songs) + MediaPath(name);
}

nlohmann::json FakeSongJson(const FakeRequest& request, const FakeSong& song)
{
    const FakeUser* user = FakeCatalogue::Shared().User(song.userId);
    nlohmann::json value;
    value["id"] = song.id;
    value["name"] = song.name;
    value["source"] = FakeSongSourceUrl(request, song);
    value["pic"] = FakePictureUrl(request, song.cover);
    // The same picture under another URL, so that a client taking "pic" where "pic_100" is
    // meant (or the other way round) shows in the requests.
    value["pic_100"] = FakePictureUrl(request, song.cover) + "?size=100";
    value["info"] = song.info;
    value["create_time"] = song.createTime;
    value["user_id"] = song.userId;
    // The name is empty when the uploader id has no FakeUser; every user shares the one avatar
    // file.
    value["user"] = {{"id", song.userId}, {"name", user ? user->name : ""}, {"avatar_50", FakeAvatarUrl(request)}};
    return value;
}

nlohmann::json FakeSongArray(const FakeRequest& request, const std::vector<const FakeSong*>& songs)
{
    // Starting as an array makes an empty list dump as [] rather than null.
    nlohmann::json array = nlohmann::json::array();
    for (const FakeSong* song : songs)
        array.push_back(FakeSongJson(request, *song));
    return array;
}

void ReplyJson(FakeReply& reply, const nlohmann::json& value)
{
    reply.Content(value.dump(), "application/json; charset=utf-8");
}

std::int64_t FakeIdParam(const std::string& text)
{
    std::int64_t value = -1;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // from_chars accepts a leading '-', so the sign check turns "-5" into -1. "12a" leaves ptr
    // short of end, and an overflowing number sets ec, so both also give -1.
    if (text.empty() || ec != std::errc() || ptr != end || text[0] == '-' || text[0] == '+')
        return -1;
    return value;
}

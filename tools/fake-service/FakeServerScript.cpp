/*
 * Fakes the program's server script at POST /lumo.php, where the do parameter picks the answer.
 * The texts for gx, zt, xt and new come from one FakeScriptReplies value guarded by repliesLock.
 * Tests replace that value with SetFakeScriptReplies, and each request copies it once through
 * FakeScriptRepliesNow. do=info checks its own agent and puts the song id together from a
 * parameter and a cookie. Every other action needs DesktopAgent and otherwise gets an empty text.
 */
#include "tools/fake-service/FakeServerScript.h"

#include <mutex>

#include "tools/fake-service/FakeCatalogueJson.h"
#include "tools/fake-service/FakeService.h"

const char* const FakeScriptVersion = "3.6";

namespace {

using nlohmann::json;

// The script's own agent check: its clients send the desktop agent of HttpRequest,
// and the song information carries one of its own.
const char* const DesktopAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
const char* const SongInfoAgent = "Mozilla/5.0 (compatible; MSIE 9.2; Windows NT 6.6)";

std::mutex repliesLock;
FakeScriptReplies replies;

void Text(FakeReply& reply, const std::string& text)
{
    reply.Content(text, "text/html; charset=utf-8");
}

void ChannelPage(const FakeRequest& request, FakeReply& reply)
{
    const auto page = FakeIdParam(request.Param("page"));
    json data = json::array();
    // Pages 1..999 go to the catalogue and other values go as 0; the reply echoes the page as
    // parsed, not as clamped.
    for (const FakeChannel* channel :
         FakeCatalogue::Shared().ChannelPage(page > 0 && page < 1000 ? static_cast<int>(page) : 0)) {
        data.push_back({{"id", channel->id},
                        {"name", channel->name},
                        {"pic_100", FakePictureUrl(request, channel->picture)},
                        {"sound_count", channel->songs.size()}});
    }
    ReplyJson(reply, {{"state", 1}, {"result", {{"page", page}, {"data", data}}}});
}

// The song id comes in two halves: the "id" field and the cookie "key", which
// carries the other half plus the shared offset.
void SongInfo(const FakeRequest& request, FakeReply& reply)
{
    const std::string cookie = request.Header("Cookie");
    const std::int64_t first = FakeIdParam(request.Param("id"));
    // Only a Cookie line that starts with "key=" counts. Example: with an offset of 1000, id 40
    // and key 1002 name song 42.
    const std::int64_t key = cookie.rfind("key=", 0) == 0 ? FakeIdParam(cookie.substr(4)) : -1;
    const FakeSong* song = nullptr;
    // A missing half or a wrong agent leaves song null, and the reply has state "0".
    if (first >= 0 && key >= 0 && request.Header("User-Agent") == SongInfoAgent)
        song = FakeCatalogue::Shared().Song(first + key - FakeCatalogue::SongIdOffset());
    if (!song) {
        ReplyJson(reply, {{"state", "0"}, {"result", json::object()}});
        return;
    }
    ReplyJson(reply, {{"state", "1"}, {"result", FakeSongJson(request, *song)}});
}

void Script(const FakeRequest& request, FakeReply& reply)
{
    const std::string what = request.Param("do");
    // Taken once per request, so a concurrent SetFakeScriptReplies cannot change the texts while
    // this request reads them.
    FakeScriptReplies now = FakeScriptRepliesNow();
    // info is handled before the desktop agent check because song information expects
    // SongInfoAgent instead.
    if (what == "info") {
        SongInfo(request, reply);
        return;
    }
    if (request.Header("User-Agent") != DesktopAgent) {
        Text(reply, "");
        return;
    }
    if (what == "gx") {
        // The update and notice texts go only to a client that reports FakeScriptVersion as bbh.
        Text(reply, request.Param("bbh") == FakeScriptVersion ? now.update : "");
    } else if (what == "dl") {
        // dl answers "1" for any non-empty id without looking it up.
        Text(reply, request.Param("id").empty() ? "0" : "1");
    } else if (what == "new") {
        Text(reply, now.newInstallId);
    } else if (what == "xt") {
        Text(reply, now.status);
    } else if (what == "zt") {
        Text(reply, request.Param("bbh") == FakeScriptVersion ? now.notice : "");
    } else if (what == "channel") {
        ChannelPage(request, reply);
    } else {
        Text(reply, "");
    }
}

} // namespace

void SetFakeScriptReplies(const FakeScriptReplies& value)
{
    std::lock_guard<std::mutex> hold(repliesLock);
    replies = value;
}

FakeScriptReplies FakeScriptRepliesNow()
{
    std::lock_guard<std::mutex> hold(repliesLock);
    return replies;
}

void RegisterServerScriptRoutes(FakeService& service)
{
    service.Route("POST", "/lumo.php", Script);
}

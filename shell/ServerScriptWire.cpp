/*
 * Builds the POST requests to the server script. Every request goes through Post, which sends the
 * body to ServerScriptUrl, adds an optional cookie and extra header lines, and converts UTF-8
 * replies to GBK. An empty URL sends nothing and returns "". For a song's information, the id n is
 * sent as n - r, and the cookie key is r plus SongIdOffset, where r is drawn at random.
 */
#include "shell/ServerScriptWire.h"

#include <charconv>
#include <chrono>
#include <random>
#include <thread>

#include "common/HttpRequest.h"
#include "service/MusicApiWire.h"
#include "shell/Deployment.h"

const char* const ScriptVersion = "3.6";

namespace {

// The script's desktop agent for the song information, unlike the default one.
const char* const SongInfoAgentLine = "User-Agent: Mozilla/5.0 (compatible; MSIE 9.2; Windows NT 6.6)";

// Bytes replies are returned as received. Utf8Text replies are converted to GBK.
enum class ReplyForm { Bytes, Utf8Text };

// Holds one request to the script. Each Request function fills one of these.
struct ScriptPost
{
    std::string body;
    ReplyForm form = ReplyForm::Bytes;
    std::string cookie;  // sent as the "Cookie:" line when not empty
    std::string headers; // extra header lines
};

std::string Post(const ScriptPost& post)
{
    const std::string url = ServerScriptUrl();
    if (url.empty())
        return "";
    std::string headers = post.headers;
    std::string reply;
    if (post.cookie.empty()) {
        // Without a cookie, the headers pointer is passed only when header lines exist. With a
        // cookie, it is always passed, even when empty.
        reply = HttpRequest(url, 1, post.body, nullptr, nullptr, headers.empty() ? nullptr : &headers, nullptr, false,
                            nullptr, "", TextReplyCap);
    } else {
        std::string cookie = post.cookie;
        reply = HttpRequest(url, 1, post.body, &cookie, nullptr, &headers, nullptr, false, nullptr, "", TextReplyCap);
    }
    // Both branches cap the reply at TextReplyCap before any conversion.
    return post.form == ReplyForm::Utf8Text ? Utf8ToGbkText(reply) : reply;
}

// (n - r, r) with r drawn from low to high, both included.
std::pair<std::int64_t, std::int64_t> SplitDrawn(std::int64_t songId, std::int64_t low, std::int64_t high)
{
    // Each thread gets its own generator, so no lock is needed. It is seeded once per thread from
    // the steady clock XORed with the thread id's hash, so two threads started at the same moment
    // still draw differently.
    thread_local std::mt19937_64 generator(
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        std::hash<std::thread::id>()(std::this_thread::get_id()));
    std::uniform_int_distribution<std::int64_t> draw(low, high);
    const std::int64_t r = draw(generator);
    // For example, id 1000 with r = 300 gives (700, 300). The parts always add back to the id.
    return {songId - r, r};
}

std::string PostSongInfo(const std::pair<std::int64_t, std::int64_t>& parts)
{
    const std::int64_t offset = SongIdOffset();
    std::int64_t key = 0;
    // If r + offset does not fit in 64 bits, no request is sent and "" is returned.
    if (__builtin_add_overflow(parts.second, offset, &key))
        return "";
    return Post({"do=info&id=" + std::to_string(parts.first), ReplyForm::Utf8Text, "key=" + std::to_string(key),
                 SongInfoAgentLine});
}

} // namespace

std::string ServerScriptUrl()
{
    return DeploymentUrl(ServerScriptHost(), "/lumo.php");
}

std::string RequestUpdateCheck()
{
    return Post({std::string("do=gx&bbh=") + ScriptVersion, ReplyForm::Utf8Text, "", ""});
}

void SendStartPing(const std::string& installId)
{
    // With no installation id, the start ping is skipped.
    if (!installId.empty())
        Post({"do=dl&id=" + installId, ReplyForm::Bytes, "", ""});
}

std::string RequestNewInstallId()
{
    return Post({"do=new", ReplyForm::Bytes, "", ""});
}

std::string RequestServerStatus(const std::string& installId)
{
    // An empty id is still sent, as "do=xt&id=".
    return Post({"do=xt&id=" + installId, ReplyForm::Bytes, "", ""});
}

std::string RequestNotice()
{
    return Post({std::string("do=zt&bbh=") + ScriptVersion, ReplyForm::Utf8Text, "", ""});
}

std::string RequestChannelPage(int page)
{
    return Post({"do=channel&page=" + std::to_string(page), ReplyForm::Utf8Text, "", ""});
}

std::optional<std::pair<std::int64_t, std::int64_t>> SplitSongId(std::int64_t songId)
{
    if (songId < 1)
        return std::nullopt;
    // With r between 1 and n, the id sent ranges from 0 to n - 1, and the key part is never 0.
    return SplitDrawn(songId, 1, songId);
}

std::string RequestSongInfo(const std::string& songId)
{
    std::int64_t n = 0;
    const char* end = songId.data() + songId.size();
    // The whole text must parse as a number. An out-of-range number leaves n at 0, which
    // SplitSongId rejects, so "" is returned.
    if (!IsDecimalId(songId) || std::from_chars(songId.data(), end, n).ptr != end)
        return "";
    const auto parts = SplitSongId(n);
    return parts ? PostSongInfo(*parts) : "";
}

std::string RequestSongInfoOfNumber(std::int64_t songId)
{
    // Negative numbers send nothing. For 0, the drawn r is 0 or 1, so the id sent is 0 or -1.
    if (songId < 0)
        return "";
    // No id at all (the hint, an empty edit) is sent as 0, its split drawing r from 0 to 1.
    return PostSongInfo(songId == 0 ? SplitDrawn(0, 0, 1) : *SplitSongId(songId));
}

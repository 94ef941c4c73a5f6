/*
 * Fakes a lyrics lookup service with two routes. Search checks fixed query parameters and, for a
 * qualifying keyword, answers with a decoy candidate followed by one whose id comes from
 * FakeLyricsId. That call records the id-to-name pair in SongsById. Download serves only ids
 * recorded this way, checks the access key recomputed from the id, and returns the generated LRC
 * in base64. So a download succeeds only after a search for that name in the same process.
 */
#include "tools/fake-service/FakeLyrics.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "tools/fake-service/FakeRoutes.h"
#include "tools/fake-service/FakeService.h"

namespace {

using json = nlohmann::json;

const char* const LyricWords[] = {"晚风吹过旧街口", "星光落在你肩头", "我们走过的路",         "一盏灯亮到天明",
                                  "把心事写进歌里", "萤火飞过山丘",   "Hold on to the night", "远方有人等候"};

// 32-bit FNV-1a: xor each byte in, then multiply; unsigned arithmetic wraps modulo 2^32.
std::uint32_t Fnv(std::string_view bytes)
{
    std::uint32_t h = 2166136261u;
    for (unsigned char c : bytes)
        h = (h ^ c) * 16777619u;
    return h;
}

// The keyword's last decimal number, -1 when it has none.
long LastNumber(std::string_view text)
{
    // Skips trailing non-digits, then collects the digit run before them: "Journey 12" gives 12
    // and "a1b" gives 1. Runs longer than nine digits give -1, so stol never overflows.
    std::size_t end = text.size();
    while (end > 0 && !(text[end - 1] >= '0' && text[end - 1] <= '9'))
        --end;
    std::size_t start = end;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    if (start == end || end - start > 9)
        return -1;
    return std::stol(std::string(text.substr(start, end - start)));
}

bool HasLyrics(std::string_view song)
{
    // In C++, -1 % 4 is -1, so a keyword with no number (or an over-long one) has lyrics. "Journey
    // 8" has none; "Journey 9" has lyrics.
    return !song.empty() && LastNumber(song) % 4 != 0;
}

void ReplyJson(FakeReply& reply, const json& value)
{
    reply.Content(value.dump(), "application/json; charset=utf-8");
}

bool IsDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The duration is only a hint to the service; without a stream the client sends a negative one.
bool IsInteger(const std::string& text)
{
    // A lone "-" leaves an empty string, which IsDigits rejects.
    return IsDigits(text.starts_with('-') ? text.substr(1) : text);
}

void Search(const FakeRequest& request, FakeReply& reply)
{
    if (request.Param("ver") != "1" || request.Param("man") != "yes" || request.Param("client") != "pc" ||
        !IsInteger(request.Param("duration")) || request.query.find("&hash=") == std::string::npos) {
        ReplyJson(reply, {{"status", 400}, {"info", "bad request"}, {"candidates", json::array()}});
        return;
    }
    const std::string keyword = request.Param("keyword");
    json candidates = json::array();
    if (HasLyrics(keyword)) {
        candidates.push_back({{"id", "1000001"},
                              {"accesskey", FakeLyricsAccessKey("1000001")},
                              {"song", "完全不同的歌"},
                              {"singer", "路人"},
                              {"duration", 201000}});
        const std::string id = FakeLyricsId(keyword);
        candidates.push_back({{"id", id},
                              {"accesskey", FakeLyricsAccessKey(id)},
                              {"song", keyword},
                              {"singer", "萤火乐队"},
                              {"duration", std::stoll(request.Param("duration"))}});
    }
    ReplyJson(reply, {{"status", 200}, {"info", "OK"}, {"keyword", keyword}, {"candidates", candidates}});
}

// The song names whose lyrics were asked for, by id (ids are derived from the names).
std::mutex SongsLock;
// Grows by one entry per distinct searched name and is never cleared. Two names with the same id
// leave the later one.
std::map<std::string, std::string> SongsById;

void Download(const FakeRequest& request, FakeReply& reply)
{
    const std::string id = request.Param("id");
    std::string song;
    {
        // The lock covers only the lookup; the name is copied out before the slower checks.
        std::lock_guard lock(SongsLock);
        auto it = SongsById.find(id);
        if (it != SongsById.end())
            song = it->second;
    }
    if (request.Param("ver") != "1" || request.Param("client") != "pc" || request.Param("fmt") != "lrc" ||
        request.Param("charset") != "utf8" || song.empty() || request.Param("accesskey") != FakeLyricsAccessKey(id)) {
        ReplyJson(reply, {{"status", 404}, {"info", "no such lyrics"}});
        return;
    }
    ReplyJson(reply, {{"status", 200},
                      {"info", "OK"},
                      {"fmt", "lrc"},
                      {"charset", "utf8"},
                      {"content", FakeBase64(FakeLyricsText(song))}});
}

} // namespace

std::string FakeLyricsId(std::string_view song)
{
    // Ids fall in 2000000 to 8999999, so they never equal the decoy's 1000001.
    const std::string id = std::to_string(2000000 + Fnv(song) % 7000000);
    std::lock_guard lock(SongsLock);
    SongsById[id] = std::string(song);
    return id;
}

std::string FakeLyricsAccessKey(std::string_view id)
{
    char key[17];
    // Two 8-digit hex numbers plus the terminating NUL fill exactly 17 bytes.
    std::snprintf(key, sizeof key, "%08X%08X", Fnv(id), Fnv(std::string(id) + "key"));
    return key;
}

std::string FakeLyricsText(std::string_view song)
{
    std::string text = "[ti:" + std::string(song) + "]\r\n[ar:萤火乐队]\r\n[by:lumo]\r\n";
    const std::uint32_t h = Fnv(song);
    for (int i = 0; i < 40; ++i) {
        const int at = 1 + i * 4;
        char tag[16];
        std::snprintf(tag, sizeof tag, "[%02d:%02d.%02d]", at / 60, at % 60, (i * 37) % 100);
        text += tag;
        text += i == 0 ? std::string(song) : LyricWords[(h + static_cast<std::uint32_t>(i)) % std::size(LyricWords)];
        text += "\r\n";
    }
    return text;
}

std::string FakeBase64(std::string_view bytes)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Each full 3-byte group becomes four 6-bit characters.
    for (; i + 2 < bytes.size(); i += 3) {
        const std::uint32_t n =
            (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
        for (int s : {18, 12, 6, 0})
            out += alphabet[(n >> s) & 63];
    }
    // One leftover byte gives two characters plus "==", two give three plus "=". "M" (0x4D) gives
    // n = 0x4D0000, indexes 19 and 16, so "TQ==".
    if (const std::size_t rest = bytes.size() - i; rest > 0) {
        std::uint32_t n = std::uint8_t(bytes[i]) << 16;
        if (rest == 2)
            n |= std::uint8_t(bytes[i + 1]) << 8;
        out += alphabet[(n >> 18) & 63];
        out += alphabet[(n >> 12) & 63];
        out += rest == 2 ? alphabet[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

void RegisterLyricsRoutes(FakeService& service)
{
    service.Route("GET", "/search", Search);
    service.Route("GET", "/download", Download);
}

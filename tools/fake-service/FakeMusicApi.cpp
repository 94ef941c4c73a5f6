/*
 * Fakes the music service's mobile API and its web chart host on a FakeService.
 * RegisterMusicApiRoutes wraps every API handler except the chart in MobileOnly, which turns away
 * any agent other than FakeMobileAgent before the handler runs. Handlers read songs, users and
 * accounts from FakeCatalogue::Shared() and answer JSON through ReplyJson. Login hands out the
 * PHPSESSID cookie that LoggedInAccount later resolves, and logged-in handlers renew lumo_token
 * through RenewToken on their successful replies. Registration takes two calls in order:
 * /index/code stores the phone under a new reg_sid cookie, and /index/register must come back with
 * that cookie, the same phone and FakeVerificationCode.
 */
#include "tools/fake-service/FakeMusicApi.h"

#include <atomic>
#include <map>
#include <mutex>

#include "tools/fake-service/FakeCatalogueJson.h"
#include "tools/fake-service/FakeService.h"

// MobileOnly compares the whole User-Agent line with this text byte for byte, so even a
// one-character difference gets a 403.
const char* const FakeMobileAgent =
    "lumo ios 3.6 20151030;(Mozilla/5.0 (Linux; Android 4.4.4; en-us; Nexus 5 Build/JOP40D) "
    "AppleWebKit/537.36 (KHTML, like Gecko) Chrome/42.0.2307.2 Mobile Safari/537.36)";

// Registration compares the request's code parameter with this exact text; VerificationCode sends
// nothing and only records the phone.
const char* const FakeVerificationCode = "246810";

namespace {

using nlohmann::json;

// Likes uses this page size when limit is missing or outside 1..100.
constexpr int ListPageSize = 20;

// Search results and an uploader's songs come ten to a page, as the client's "下一页" expects.
constexpr int SongPageSize = 10;

// The value of one cookie of the request's Cookie line, "" when absent.
std::string CookieValue(const FakeRequest& request, const std::string& name)
{
    const std::string line = request.Header("Cookie");
    std::size_t from = 0;
    // Walks the ';'-separated pairs, and from runs past the end after the last pair, which ends
    // the loop. Example: "a=1; PHPSESSID=x" with name PHPSESSID skips "a=1", trims the leading
    // space and returns "x".
    while (from <= line.size()) {
        auto end = line.find(';', from);
        if (end == std::string::npos)
            end = line.size();
        std::string pair = line.substr(from, end - from);
        const auto first = pair.find_first_not_of(' ');
        pair = first == std::string::npos ? "" : pair.substr(first);
        // Matching "name=" as a prefix keeps a cookie such as PHPSESSID2 from answering for
        // PHPSESSID; the first matching pair wins.
        if (pair.compare(0, name.size() + 1, name + "=") == 0)
            return pair.substr(name.size() + 1);
        from = end + 1;
    }
    return "";
}

// Every logged-in reply renews the token pair, so the client's merge is visible.
void RenewToken(FakeReply& reply)
{
    // One atomic counter serves every connection thread. Login always sets t1, and each renewal
    // counts up from there (t2, t3, ...), so no two renewed replies carry the same token.
    static std::atomic<int> token{1};
    reply.Header("Set-Cookie", "lumo_token=t" + std::to_string(++token) + "; path=/; HttpOnly");
}

std::optional<FakeAccount> LoggedInAccount(const FakeRequest& request)
{
    // Resolves the session that Login put in the PHPSESSID cookie.
    return FakeCatalogue::Shared().AccountBySession(CookieValue(request, "PHPSESSID"));
}

void Refuse(FakeReply& reply, const std::string& message)
{
    // Refusals carry state as the string "0", unlike the numeric 0 of the registration errors.
    ReplyJson(reply, {{"state", "0"}, {"message", message}});
}

// Registration sessions: the code request's cookie names the phone it was sent to.
std::mutex registrationLock;
// Maps each reg_sid value to the phone its code was requested for. It is touched only under
// registrationLock, since each connection runs on its own thread.
std::map<std::string, std::string> registrationPhones;
// Numbers the sessions reg1, reg2, and so on; it only grows, so a session name is never reused.
int registrationCount = 0;

bool IsPhone(const std::string& text)
{
    return text.size() == 11 && FakeIdParam(text) >= 0;
}

// The API host serves only the mobile app.
FakeService::Handler MobileOnly(FakeService::Handler handler)
{
    // The returned function holds a copy of the handler. A mismatched agent gets a 403, and the
    // handler never runs.
    return [handler](const FakeRequest& request, FakeReply& reply) {
        if (request.Header("User-Agent") != FakeMobileAgent) {
            reply.status = 403;
            Refuse(reply, "client not supported");
            return;
        }
        handler(request, reply);
    };
}

void ChannelPlaylist(const FakeRequest& request, FakeReply& reply)
{
    const FakeChannel* channel = FakeCatalogue::Shared().Channel(FakeIdParam(request.Param("channel_id")));
    std::vector<const FakeSong*> songs;
    // Only page 1 holds songs: the whole channel comes at once. Any other page, or an unknown
    // channel, answers an empty list.
    if (channel && request.Param("page") == "1") {
        for (auto id : channel->songs)
            songs.push_back(FakeCatalogue::Shared().Song(id));
    }
    ReplyJson(reply, {{"state", 1}, {"result", {{"data", FakeSongArray(request, songs)}}}});
}

void HotRecommendation(const FakeRequest& request, FakeReply& reply)
{
    const auto page = FakeIdParam(request.Param("page"));
    // Pages 1..100 pass through; any other value asks HotPage for page 0.
    const auto songs = FakeCatalogue::Shared().HotPage(page > 0 && page <= 100 ? static_cast<int>(page) : 0);
    ReplyJson(reply, {{"state", 1}, {"result", {{"data", FakeSongArray(request, songs)}}}});
}

const char* const BulletTexts[] = {
    "前排围观",       "这首太好听了", "单曲循环中",     "夜深了，晚安", "第一次听就爱上了",
    "副歌部分绝了",   "想起了高中",   "主播声音好温柔", "收藏了",       "哈哈哈哈",
    "谁在深夜听这首", "求歌词",       "好想去海边",     "路过～",       "666"};

std::atomic<int> BulletCount{12};

void BulletComments(const FakeRequest& request, FakeReply& reply)
{
    const FakeSong* song = FakeCatalogue::Shared().Song(FakeIdParam(request.Param("sound_id")));
    const auto limit = FakeIdParam(request.Param("limit"));
    json data = json::array();
    if (song) {
        const auto& users = FakeCatalogue::Shared().Users();
        // Read once, so a SetFakeBulletCount during this loop cannot change this reply's length.
        // The reply holds at most min(count, limit) comments.
        const int count = BulletCount.load();
        for (int i = 0; i < count && i < limit; ++i) {
            // User, text and id all derive from the song id, so the same song gets the same
            // comments each time. Example: song 3 with the 15 texts gives comment 0 the id 300 and
            // text 3, and comment 1 the id 301 and text 5.
            const FakeUser& user = users[static_cast<std::size_t>(song->id + i) % users.size()];
            data.push_back(
                {{"id", song->id * 100 + i},
                 {"content", BulletTexts[static_cast<std::size_t>(song->id + i * 2) % std::size(BulletTexts)]},
                 {"user", {{"id", user.id}, {"name", user.name}, {"avatar_50", FakeAvatarUrl(request)}}}});
        }
    }
    ReplyJson(reply, {{"state", 1}, {"result", {{"data", data}}}});
}

void VerificationCode(const FakeRequest& request, FakeReply& reply)
{
    const std::string phone = request.Param("phone");
    // Only the format the app sends passes: an 11-character phone, type 0 and v 9.
    if (!IsPhone(phone) || request.Param("type") != "0" || request.Param("v") != "9") {
        ReplyJson(reply, {{"state", 0}, {"error", {{"message", "手机号码格式不正确"}}}});
        return;
    }
    std::string session;
    {
        std::lock_guard<std::mutex> hold(registrationLock);
        // Each request opens a new session, even for the same phone; earlier sessions stay valid.
        session = "reg" + std::to_string(++registrationCount);
        registrationPhones[session] = phone;
    }
    reply.Header("Set-Cookie", "reg_sid=" + session + "; path=/");
    ReplyJson(reply, {{"state", 1}, {"result", {{"expire", 60}}}});
}

void Registration(const FakeRequest& request, FakeReply& reply)
{
    const std::string phone = request.Param("phone");
    std::string sentTo;
    {
        std::lock_guard<std::mutex> hold(registrationLock);
        // A request without reg_sid, or with a value this process never issued, leaves sentTo
        // empty and fails below.
        const auto it = registrationPhones.find(CookieValue(request, "reg_sid"));
        if (it != registrationPhones.end())
            sentTo = it->second;
    }
    if (sentTo.empty() || sentTo != phone || request.Param("code") != FakeVerificationCode) {
        ReplyJson(reply, {{"state", 0}, {"error", {{"message", "验证码错误或已过期"}}}});
        return;
    }
    // A password shorter than 6 bytes and a refusal from AddAccount share one error reply.
    if (request.Param("password").size() < 6 || !FakeCatalogue::Shared().AddAccount(phone, request.Param("password"))) {
        ReplyJson(reply, {{"state", 0}, {"error", {{"message", "该手机号已注册或密码太短"}}}});
        return;
    }
    // Overwriting reg_sid with a value never issued ends the session for this client, though its
    // map entry stays.
    reply.Header("Set-Cookie", "reg_sid=deleted; path=/");
    ReplyJson(reply, {{"state", 1}, {"result", {{"phone", phone}}}});
}

void Login(const FakeRequest& request, FakeReply& reply)
{
    const auto account = FakeCatalogue::Shared().AccountByLogin(request.Param("username"), request.Param("password"));
    // The account is looked up before act is checked; a wrong act gets the same refusal as a wrong
    // password.
    if (!account || request.Param("act") != "login") {
        Refuse(reply, "账号或密码错误");
        return;
    }
    // Login resets lumo_token to t1; later renewals continue from the shared counter.
    reply.Header("Set-Cookie", "PHPSESSID=" + account->session + "; path=/; HttpOnly");
    reply.Header("Set-Cookie", "lumo_token=t1; path=/; HttpOnly");
    const FakeUser* user = FakeCatalogue::Shared().User(account->userId);
    ReplyJson(reply, {{"state", "1"},
                      {"message", "登录成功"},
                      {"result", {{"id", account->userId}, {"name", user ? user->name : account->phone}}}});
}

void UserInfo(const FakeRequest& request, FakeReply& reply)
{
    const auto account = LoggedInAccount(request);
    if (!account) {
        Refuse(reply, "请先登录");
        return;
    }
    // The token is renewed only after the session check, so a refused request carries no token.
    RenewToken(reply);
    const FakeUser* user = FakeCatalogue::Shared().User(account->userId);
    ReplyJson(reply,
              {{"state", "1"},
               {"result",
                {{"id", account->userId}, {"name", user ? user->name : account->phone}, {"phone", account->phone}}}});
}

void Likes(const FakeRequest& request, FakeReply& reply)
{
    const auto account = LoggedInAccount(request);
    if (!account) {
        Refuse(reply, "请先登录");
        return;
    }
    RenewToken(reply);
    const auto page = FakeIdParam(request.Param("page"));
    const auto limit = FakeIdParam(request.Param("limit"));
    std::vector<const FakeSong*> songs;
    for (auto id : account->likes)
        songs.push_back(FakeCatalogue::Shared().Song(id));
    // Pages 1..999 and limits 1..100 pass through; other values fall back to page 0 and
    // ListPageSize.
    songs = FakePageOf(songs, page > 0 && page < 1000 ? static_cast<int>(page) : 0,
                       limit > 0 && limit <= 100 ? static_cast<int>(limit) : ListPageSize);
    ReplyJson(reply, {{"state", "1"}, {"result", {{"sounds", FakeSongArray(request, songs)}}}});
}

void Like(const FakeRequest& request, FakeReply& reply)
{
    const std::string type = request.Param("type");
    if (!LoggedInAccount(request)) {
        Refuse(reply, "请先登录");
        return;
    }
    // A type other than 0 or 1 is refused before SetLike runs; type 1 likes and type 0 unlikes.
    // SetLike receives the raw session cookie, not the account found above.
    if ((type != "0" && type != "1") ||
        !FakeCatalogue::Shared().SetLike(CookieValue(request, "PHPSESSID"), FakeIdParam(request.Param("sound_id")),
                                         type == "1")) {
        Refuse(reply, "操作失败");
        return;
    }
    RenewToken(reply);
    ReplyJson(reply, {{"state", 1}, {"message", type == "1" ? "喜欢成功" : "已取消喜欢"}});
}

// The page (from 1) that the request asks for out of the songs; empty for a page beyond them.
std::vector<const FakeSong*> RequestedPage(const FakeRequest& request, const std::vector<const FakeSong*>& songs)
{
    const auto page = FakeIdParam(request.Param("page"));
    // Example: with 25 songs, page 3 holds songs 21..25 and page 4 is empty.
    return FakePageOf(songs, page > 0 && page < 1000 ? static_cast<int>(page) : 0, SongPageSize);
}

// An uploader's songs, newest first; for logged-in listeners only.
void UploaderSongs(const FakeRequest& request, FakeReply& reply)
{
    if (!LoggedInAccount(request)) {
        Refuse(reply, "请先登录");
        return;
    }
    RenewToken(reply);
    const auto songs = FakeCatalogue::Shared().SongsOf(FakeIdParam(request.Param("user_id")));
    ReplyJson(reply, {{"state", 1}, {"result", {{"data", FakeSongArray(request, RequestedPage(request, songs))}}}});
}

// Songs whose name holds the keyword; for logged-in listeners only.
void Search(const FakeRequest& request, FakeReply& reply)
{
    if (!LoggedInAccount(request)) {
        Refuse(reply, "请先登录");
        return;
    }
    const std::string keyword = request.Param("keyword");
    // Checked after login, so a logged-out search gets the login refusal. It also comes before
    // RenewToken, so an empty keyword renews nothing.
    if (keyword.empty()) {
        Refuse(reply, "请输入搜索关键词");
        return;
    }
    RenewToken(reply);
    const auto songs = FakeCatalogue::Shared().Search(keyword);
    ReplyJson(reply, {{"state", "1"}, {"result", {{"data", FakeSongArray(request, RequestedPage(request, songs))}}}});
}

// The web host's charts come in their raw form: the songs under "lists" and the period.
void HotChart(const FakeRequest& request, FakeReply& reply)
{
    const std::string period = request.Param("periods");
    const auto limit = FakeIdParam(request.Param("limit"));
    // No MobileOnly and no login here: the web host answers any agent. A limit outside 1..100 is
    // passed as 0.
    const auto songs = FakeCatalogue::Shared().Chart(period, limit > 0 && limit <= 100 ? static_cast<int>(limit) : 0);
    // An empty result, whatever its cause, answers code 400 with an empty lists object.
    if (songs.empty()) {
        ReplyJson(reply, {{"code", 400}, {"lists", json::object()}});
        return;
    }
    // The songs sit under a key named after the requested period; for example, periods=week gives
    // lists.week.
    ReplyJson(reply, {{"code", 0}, {"lists", {{period, FakeSongArray(request, songs)}}}});
}

} // namespace

void RegisterMusicApiRoutes(FakeService& service)
{
    // Every API route goes through MobileOnly; only the web chart below is open to any agent.
    service.Route("POST", "/channel/free-listen", MobileOnly(ChannelPlaylist));
    service.Route("GET", "/sound/hot", MobileOnly(HotRecommendation));
    service.Route("GET", "/bullet/get", MobileOnly(BulletComments));
    service.Route("POST", "/index/code", MobileOnly(VerificationCode));
    service.Route("POST", "/index/register", MobileOnly(Registration));
    service.Route("POST", "/index/login", MobileOnly(Login));
    service.Route("GET", "/user/info", MobileOnly(UserInfo));
    service.Route("POST", "/player/likes", MobileOnly(Likes));
    service.Route("POST", "/sound/like", MobileOnly(Like));
    service.Route("GET", "/user/sound", MobileOnly(UploaderSongs));
    service.Route("GET", "/sound/search", MobileOnly(Search));
    service.Route("GET", "/api/rank/sound-hot", HotChart);
}

void SetFakeBulletCount(int count)
{
    // An atomic store; BulletComments reads the value at the start of each request, so the next
    // request sees the new count.
    BulletCount = count;
}

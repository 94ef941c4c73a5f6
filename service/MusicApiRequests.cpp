/*
 * Builds each music-service request as an ApiCall and hands it to Send. Send resolves the host
 * URL, adds the mobile user-agent line for the API host, runs the blocking HttpRequest and
 * converts the reply to GBK. Ids headed into a path or body are checked as decimal first and typed
 * values are percent-encoded. A failed check or an unconfigured host yields "" with nothing sent.
 */
#include "service/MusicApiRequests.h"

#include "common/HttpRequest.h"
#include "service/AccountCookies.h"
#include "service/MusicApiWire.h"

namespace {

enum class Host { Api, Web };
// How a call uses the two shared cookie texts: it either sends one and merges the reply's cookies
// into it, or lets the reply replace it.
enum class CookieWay { None, LoginSent, LoginReplaced, RegisterSent, RegisterReplaced };

struct ApiCall
{
    Host host = Host::Api;
    // Handed to HttpRequest unchanged.
    int method = 0; // 0 GET, 1 POST
    std::string path;
    std::string body;
    CookieWay cookie = CookieWay::None;
};

// The cookie text a request sends (and merges the reply's into), or the one the reply replaces.
struct Cookies
{
    std::string* sent = nullptr;
    std::string* replaced = nullptr;
};

Cookies CookiesOf(CookieWay way)
{
    switch (way) {
    case CookieWay::None: break;
    case CookieWay::LoginSent: return {&LoginCookie, nullptr};
    case CookieWay::LoginReplaced: return {nullptr, &LoginCookie};
    case CookieWay::RegisterSent: return {&RegisterCookie, nullptr};
    case CookieWay::RegisterReplaced: return {nullptr, &RegisterCookie};
    }
    // Reached for CookieWay::None and for any value outside the enumerators. Both pointers are
    // then null, so no cookie text is sent or kept.
    return {};
}

std::string Send(const ApiCall& call)
{
    const std::string url = call.host == Host::Api ? ApiUrl(call.path) : WebUrl(call.path);
    if (url.empty())
        return "";
    // HttpRequest completes the header text in place, so every request gets a fresh copy.
    std::string headers = MobileUserAgentLine;
    // The web host gets null in place of header text, so the user-agent line goes only to API host
    // requests.
    std::string* headerText = call.host == Host::Api ? &headers : nullptr;
    const Cookies cookies = CookiesOf(call.cookie);
    const std::string reply = HttpRequest(url, call.method, call.body, cookies.sent, cookies.replaced, headerText,
                                          nullptr, false, nullptr, "", TextReplyCap);
    return Utf8ToGbkText(reply);
}

// There is no range check: page 0 or a negative page goes out as "0" or "-2".
std::string PageNumberText(int page)
{
    return std::to_string(page);
}

// A like (type "1") or its withdrawal (type "0"): one request that differs only in its type.
std::string SendLikeChange(const char* type, const std::string& songId)
{
    // The check comes before the shared body is built, so an empty id or one with a letter sends
    // no like change at all.
    if (!IsDecimalId(songId))
        return "";
    return Send(
        {Host::Api, 1, "/sound/like", std::string("type=") + type + "&v=9&sound_id=" + songId, CookieWay::LoginSent});
}

} // namespace

const char* ChartPeriodWord(ChartPeriod period)
{
    switch (period) {
    case ChartPeriod::Daily: return "daily";
    case ChartPeriod::Weekly: return "weekly";
    case ChartPeriod::Monthly: return "monthly";
    }
    // Only a value outside the three enumerators gets here.
    return "daily";
}

std::string RequestChannelPlaylist(const std::string& channelId)
{
    if (!IsDecimalId(channelId))
        return "";
    // Always asks for the first page, and the channel request carries no cookie.
    return Send({Host::Api, 1, "/channel/free-listen", "channel_id=" + channelId + "&page=1", CookieWay::None});
}

std::string RequestHotRecommendation(int page)
{
    return Send({Host::Api, 0, "/sound/hot?page=" + PageNumberText(page), "", CookieWay::None});
}

std::string RequestBulletComments(const std::string& soundId)
{
    if (!IsDecimalId(soundId))
        return "";
    return Send({Host::Api, 0, "/bullet/get?sound_id=" + soundId + "&limit=120", "", CookieWay::None});
}

std::string RequestVerificationCode(const std::string& phone)
{
    // RegisterCookie is replaced by this reply's cookies, so the following RequestRegistration
    // sends the cookies this reply set.
    return Send(
        {Host::Api, 1, "/index/code", "phone=" + EncodeFormValue(phone) + "&type=0&v=9", CookieWay::RegisterReplaced});
}

std::string RequestRegistration(const std::string& code, const std::string& phone, const std::string& password)
{
    return Send({Host::Api, 1, "/index/register",
                 "code=" + EncodeFormValue(code) + "&phone=" + EncodeFormValue(phone) +
                     "&password=" + EncodeFormValue(password) + "&v=9&device_token=0&device_type=ios",
                 CookieWay::RegisterSent});
}

std::string RequestLogin(const std::string& account, const std::string& password)
{
    // A login drops whatever LoginCookie held and keeps only this reply's cookies, which the later
    // LoginSent requests carry.
    return Send({Host::Api, 1, "/index/login",
                 "act=login&password=" + EncodeFormValue(password) +
                     "&app=index&device_token=0&username=" + EncodeFormValue(account) + "&v=9&device_type=ios",
                 CookieWay::LoginReplaced});
}

std::string RequestUserInfo()
{
    return Send({Host::Api, 0, "/user/info", "", CookieWay::LoginSent});
}

std::string RequestLikesPage(int page)
{
    return Send({Host::Api, 1, "/player/likes", "limit=20&v=9&page=" + PageNumberText(page), CookieWay::LoginSent});
}

std::string RequestLike(const std::string& songId)
{
    return SendLikeChange("1", songId);
}

std::string RequestUnlike(const std::string& songId)
{
    return SendLikeChange("0", songId);
}

std::string RequestUploaderSongs(const std::string& uploaderId, int page)
{
    if (!IsDecimalId(uploaderId))
        return "";
    return Send({Host::Api, 0, "/user/sound?user_id=" + uploaderId + "&order=new&page=" + PageNumberText(page), "",
                 CookieWay::LoginSent});
}

std::string RequestSearch(const std::string& keyword, int page)
{
    // The keyword goes through EncodeKeyword rather than EncodeFormValue: it is converted from GBK
    // to UTF-8 and then every byte is percent-encoded into the query string.
    return Send({Host::Api, 0, "/sound/search?keyword=" + EncodeKeyword(keyword) + "&page=" + PageNumberText(page), "",
                 CookieWay::LoginSent});
}

std::string RequestHotChart(ChartPeriod period)
{
    // Weekly asks for 50 entries, daily and monthly for 30. For example, Weekly gives the path
    // "/api/rank/sound-hot?periods=weekly&limit=50" on the web host, sent without a cookie or the
    // user-agent line.
    const std::string limit = period == ChartPeriod::Weekly ? "50" : "30";
    return Send({Host::Web, 0,
                 std::string("/api/rank/sound-hot?periods=") + ChartPeriodWord(period) + "&limit=" + limit, "",
                 CookieWay::None});
}

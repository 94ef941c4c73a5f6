/*
 * Checks the music-service request functions end to end against a local fake service that SetUp
 * starts for every host, reading back what each call put on the wire and what it returned. A table
 * test pins down the method, target, body, User-Agent and Cookie header of every request. Later
 * tests follow the two stored cookie texts through login, registration, likes and failures, and
 * read replies with the MusicApiReply helpers. Each fixture test starts with both cookie texts
 * empty, and needs a session either by logging in through the fake or by storing SessionCookie
 * directly. The last test needs no fake and checks how the two state readers classify the "state"
 * field.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/HttpRequest.h"
#include "common/JsonReader.h"
#include "service/AccountCookies.h"
#include "service/MusicApiReply.h"
#include "service/MusicApiRequests.h"
#include "tests/support/FakeHosts.h"

namespace {

const char* const MobileAgent =
    "lumo ios 3.6 20151030;(Mozilla/5.0 (Linux; Android 4.4.4; en-us; Nexus 5 Build/JOP40D) AppleWebKit/537.36 "
    "(KHTML, like Gecko) Chrome/42.0.2307.2 Mobile Safari/537.36)";
const char* const DesktopAgent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
// This is also the exact text an accepted login for 13800000001 leaves in LoginCookie, as
// LoginCookieLife checks.
const char* const SessionCookie = "PHPSESSID=sess-13800000001; lumo_token=t1";
const char* const RegistrationCookie = "reg_sid=reg9";

class MusicApiTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A zero return counts as the fake failing to start, and the ASSERT ends the test there.
        ASSERT_NE(StartFakeForAllHosts(fake), 0);
        // Emptying both cookie texts keeps a session from one test from leaking into the next.
        StoreCookieText(LoginCookie, "");
        StoreCookieText(RegisterCookie, "");
    }
    void TearDown() override { fake.Stop(); }

    // The one request the call sent.
    FakeRequest OnlyRequest(const std::function<void()>& call)
    {
        // Clearing the log first means only the requests made by call are counted, so a call that
        // sends none or several fails the size check.
        fake.ClearLog();
        call();
        const auto requests = fake.Requests();
        EXPECT_EQ(requests.size(), 1u);
        // With no request, a default FakeRequest comes back so that the caller's field checks fail
        // instead of reading from an empty vector.
        return requests.empty() ? FakeRequest{} : requests.back();
    }

    FakeService fake;
};

// One expected wire form: the method, the target as path plus query, the exact form body, and the
// User-Agent and Cookie header values.
struct WireRow
{
    const char* name;
    std::function<std::string()> call;
    const char* method;
    const char* target;
    const char* body;
    const char* agent;
    const char* cookie; // nullptr: no Cookie line
};

TEST_F(MusicApiTest, EveryRequestGoesOutAsTheServiceExpects)
{
    // Search keywords have every byte percent-encoded, so "ab" becomes %61%62. Form fields such as
    // the password keep their letters and digits and encode the rest. Weekly charts ask for 50
    // songs, daily and monthly charts for 30, and charts carry DesktopAgent and no cookie.
    const std::vector<WireRow> rows = {
        {"channel playlist", [] { return RequestChannelPlaylist("11"); }, "POST", "/channel/free-listen",
         "channel_id=11&page=1", MobileAgent, nullptr},
        {"hot recommendation", [] { return RequestHotRecommendation(7); }, "GET", "/sound/hot?page=7", "", MobileAgent,
         nullptr},
        {"bullet comments", [] { return RequestBulletComments("230001"); }, "GET",
         "/bullet/get?sound_id=230001&limit=120", "", MobileAgent, nullptr},
        {"verification code", [] { return RequestVerificationCode("13912345678"); }, "POST", "/index/code",
         "phone=13912345678&type=0&v=9", MobileAgent, nullptr},
        // Typed values go out percent-encoded as UTF-8: "&", "=", "+", "%", " " and Chinese included.
        {"registration", [] { return RequestRegistration("246810", "13912345678", "pa&ss=萤"); }, "POST",
         "/index/register",
         "code=246810&phone=13912345678&password=pa%26ss%3D%E8%90%A4&v=9&device_token=0&device_type=ios", MobileAgent,
         RegistrationCookie},
        {"login", [] { return RequestLogin("13800000002", "a&b=c+d%e 萤"); }, "POST", "/index/login",
         "act=login&password=a%26b%3Dc%2Bd%25e%20%E8%90%A4&app=index&device_token=0&username=13800000002&v=9"
         "&device_type=ios",
         MobileAgent, nullptr},
        {"user information", [] { return RequestUserInfo(); }, "GET", "/user/info", "", MobileAgent, SessionCookie},
        {"likes page", [] { return RequestLikesPage(2); }, "POST", "/player/likes", "limit=20&v=9&page=2", MobileAgent,
         SessionCookie},
        {"like", [] { return RequestLike("230006"); }, "POST", "/sound/like", "type=1&v=9&sound_id=230006", MobileAgent,
         SessionCookie},
        {"unlike", [] { return RequestUnlike("230006"); }, "POST", "/sound/like", "type=0&v=9&sound_id=230006",
         MobileAgent, SessionCookie},
        {"uploader's songs", [] { return RequestUploaderSongs("5003", 2); }, "GET",
         "/user/sound?user_id=5003&order=new&page=2", "", MobileAgent, SessionCookie},
        {"search, letters", [] { return RequestSearch("ab", 1); }, "GET", "/sound/search?keyword=%61%62&page=1", "",
         MobileAgent, SessionCookie},
        {"search, Chinese", [] { return RequestSearch("晚风", 3); }, "GET",
         "/sound/search?keyword=%E6%99%9A%E9%A3%8E&page=3", "", MobileAgent, SessionCookie},
        {"daily chart", [] { return RequestHotChart(ChartPeriod::Daily); }, "GET",
         "/api/rank/sound-hot?periods=daily&limit=30", "", DesktopAgent, nullptr},
        {"weekly chart", [] { return RequestHotChart(ChartPeriod::Weekly); }, "GET",
         "/api/rank/sound-hot?periods=weekly&limit=50", "", DesktopAgent, nullptr},
        {"monthly chart", [] { return RequestHotChart(ChartPeriod::Monthly); }, "GET",
         "/api/rank/sound-hot?periods=monthly&limit=30", "", DesktopAgent, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Both cookie texts hold a session, so a request that must not send one would show it.
        StoreCookieText(LoginCookie, SessionCookie);
        // Both texts are stored again for each row because a reply can rewrite them; the login
        // row's reply sets LoginCookie, for one.
        StoreCookieText(RegisterCookie, RegistrationCookie);
        std::string reply;
        const FakeRequest request = OnlyRequest([&] { reply = row.call(); });
        EXPECT_EQ(request.method, row.method);
        EXPECT_EQ(request.target, row.target);
        EXPECT_EQ(request.body, row.body);
        EXPECT_EQ(request.Header("User-Agent"), row.agent);
        // A row whose cookie is nullptr must send no Cookie header at all, not merely an empty
        // one.
        EXPECT_EQ(request.HasHeader("Cookie"), row.cookie != nullptr);
        if (row.cookie) {
            EXPECT_EQ(request.Header("Cookie"), row.cookie);
        }
        // Every request carries this form Content-Type, the GET ones included.
        EXPECT_EQ(request.Header("Content-Type"), "application/x-www-form-urlencoded");
        // A non-empty reply shows that the fake answered and that the call passed the body back.
        EXPECT_FALSE(reply.empty());
    }
}

TEST_F(MusicApiTest, IdsThatAreNotDecimalDigitsSendNothing)
{
    // Each id holds a character other than a decimal digit, or is empty. The call must return an
    // empty string without sending anything.
    const std::vector<std::function<std::string()>> calls = {
        [] { return RequestChannelPlaylist("11&page=2"); },
        [] { return RequestChannelPlaylist(""); },
        [] { return RequestBulletComments("-1"); },
        [] { return RequestLike("230006 "); },
        [] { return RequestUnlike("0x10"); },
        [] { return RequestUploaderSongs("5003&order=old", 1); },
    };
    // A session is stored first so that a refusal cannot come from a missing login, and it must
    // come out unchanged.
    StoreCookieText(LoginCookie, SessionCookie);
    for (const auto& call : calls)
        EXPECT_EQ(call(), "");
    EXPECT_EQ(fake.CountRequests(), 0);
    EXPECT_EQ(ReadCookieText(LoginCookie), SessionCookie);
}

TEST_F(MusicApiTest, AnUnconfiguredHostIsNeverAsked)
{
    // Empty host variables make the mobile requests and the chart request alike return an empty
    // string without a request, and the stored session stays.
    setenv("LUMO_API_HOST", "", 1);
    setenv("LUMO_WEB_HOST", "", 1);
    StoreCookieText(LoginCookie, SessionCookie);
    EXPECT_EQ(RequestUserInfo(), "");
    EXPECT_EQ(RequestLogin("13800000001", "lumo2015"), "");
    EXPECT_EQ(RequestHotChart(ChartPeriod::Daily), "");
    EXPECT_EQ(fake.CountRequests(), 0);
    EXPECT_EQ(ReadCookieText(LoginCookie), SessionCookie);
}

TEST_F(MusicApiTest, LoginCookieLife)
{
    // Accepted login: the reply's pairs become the session.
    JsonReader reply;
    ASSERT_TRUE(reply.Parse(RequestLogin("13800000001", "lumo2015")));
    EXPECT_EQ(StateAsText(reply), ApiState::Accepted);
    EXPECT_EQ(ReadCookieText(LoginCookie), "PHPSESSID=sess-13800000001; lumo_token=t1");

    // A later reply renews one pair; the other stays.
    ASSERT_TRUE(reply.Parse(RequestUserInfo()));
    EXPECT_EQ(StateAsText(reply), ApiState::Accepted);
    // The renewed session must keep PHPSESSID and a lumo_token pair. Exactly two '=' signs show
    // that the renewed pair replaced the old one rather than being added beside it.
    const std::string merged = ReadCookieText(LoginCookie);
    EXPECT_NE(merged.find("PHPSESSID=sess-13800000001"), std::string::npos) << merged;
    EXPECT_NE(merged.find("lumo_token=t"), std::string::npos) << merged;
    EXPECT_EQ(merged.find("lumo_token=t1;"), std::string::npos) << merged;
    EXPECT_EQ(std::count(merged.begin(), merged.end(), '='), 2) << merged;

    // A refused login has no Set-Cookie lines: the session is replaced by nothing.
    ASSERT_TRUE(reply.Parse(RequestLogin("13800000001", "wrong")));
    EXPECT_EQ(StateAsText(reply), ApiState::Refused);
    EXPECT_EQ(ServiceMessage(reply), "账号或密码错误");
    // A reply with no Set-Cookie lines empties the session instead of keeping the old pairs.
    EXPECT_EQ(ReadCookieText(LoginCookie), "");

    // A login that was sent but got nothing back leaves the session empty too.
    StoreCookieText(LoginCookie, SessionCookie);
    // The fake drops the login, so the request went out, but the call returns empty and the
    // session is cleared.
    fake.SetFailure("/index/login", FakeFailure::Drop, 0, 0, 1);
    EXPECT_EQ(RequestLogin("13800000001", "lumo2015"), "");
    EXPECT_EQ(ReadCookieText(LoginCookie), "");

    // No connection at all: nothing was sent, so nothing changes.
    StoreCookieText(LoginCookie, SessionCookie);
    // With the fake stopped no connection is made, so the stored session must survive both calls.
    fake.Stop();
    EXPECT_EQ(RequestLogin("13800000001", "lumo2015"), "");
    EXPECT_EQ(RequestUserInfo(), "");
    EXPECT_EQ(ReadCookieText(LoginCookie), SessionCookie);
}

TEST_F(MusicApiTest, RegistrationCarriesTheCodeRequestsCookie)
{
    JsonReader reply;
    // A malformed phone number is refused, and the reason comes through the error-message field.
    ASSERT_TRUE(reply.Parse(RequestVerificationCode("1391234")));
    EXPECT_EQ(StateAsNumber(reply), ApiState::Refused);
    EXPECT_EQ(ServiceErrorMessage(reply), "手机号码格式不正确");

    ASSERT_TRUE(reply.Parse(RequestVerificationCode("13912345678")));
    EXPECT_EQ(StateAsNumber(reply), ApiState::Accepted);
    // An accepted code request stores the registration session in RegisterCookie, apart from
    // LoginCookie.
    const std::string session = ReadCookieText(RegisterCookie);
    EXPECT_EQ(session.rfind("reg_sid=reg", 0), 0u) << session;

    fake.ClearLog();
    ASSERT_TRUE(reply.Parse(RequestRegistration("246810", "13912345678", "my&pass=1")));
    EXPECT_EQ(StateAsNumber(reply), ApiState::Accepted);
    // ClearLog just before makes Requests().back() the registration request, whose Cookie header
    // must equal the stored text.
    EXPECT_EQ(fake.Requests().back().Header("Cookie"), session);

    // The new account logs in with the password exactly as typed.
    ASSERT_TRUE(reply.Parse(RequestLogin("13912345678", "my&pass=1")));
    // Logging in with the same password shows that "&" and "=" survived encoding unchanged.
    EXPECT_EQ(StateAsText(reply), ApiState::Accepted);
}

TEST_F(MusicApiTest, LikesRoundTrip)
{
    JsonReader reply;
    ASSERT_TRUE(reply.Parse(RequestLike("230002")));
    EXPECT_EQ(StateAsText(reply), ApiState::Refused) << "not logged in";

    ASSERT_TRUE(reply.Parse(RequestLogin("13800000001", "lumo2015")));
    ASSERT_TRUE(reply.Parse(RequestLike("230002")));
    EXPECT_EQ(StateAsText(reply), ApiState::Accepted);

    ASSERT_TRUE(reply.Parse(RequestLikesPage(1)));
    EXPECT_EQ(StateAsText(reply), ApiState::Accepted);
    // Pages hold twenty songs, matching limit=20 in the likes-page request, and the song just
    // liked comes first. The fake's remaining likes leave 6 on page 2.
    ASSERT_EQ(reply.Count(LikedSongsPath), 20);
    const ApiSong first = ReadApiSong(reply, LikedSongsPath, 0);
    EXPECT_EQ(first.id, "230002");
    EXPECT_FALSE(first.name.empty());
    EXPECT_FALSE(first.userName.empty());
    ASSERT_TRUE(reply.Parse(RequestLikesPage(2)));
    EXPECT_EQ(reply.Count(LikedSongsPath), 6);

    ASSERT_TRUE(reply.Parse(RequestUnlike("230002")));
    EXPECT_EQ(StateAsText(reply), ApiState::Accepted);
    ASSERT_TRUE(reply.Parse(RequestLikesPage(1)));
    // After the unlike, the song no longer heads page 1.
    EXPECT_NE(ReadApiSong(reply, LikedSongsPath, 0).id, "230002");
}

TEST_F(MusicApiTest, SongListsAndCommentsReadAsTheServiceWritesThem)
{
    // Song and picture addresses from the fake point at its own /media/ path on the port it
    // listens on, so each must start with this prefix.
    const std::string media = "http://127.0.0.1:" + std::to_string(fake.Port()) + "/media/";
    JsonReader reply;

    ASSERT_TRUE(reply.Parse(RequestChannelPlaylist("12")));
    const int n = reply.Count(SongsPath);
    EXPECT_GE(n, 10);
    EXPECT_LE(n, 30);
    const ApiSong song = ReadApiSong(reply, SongsPath, n - 1);
    EXPECT_EQ(song.source.rfind(media, 0), 0u) << song.source;
    EXPECT_EQ(song.pic.rfind(media, 0), 0u) << song.pic;
    EXPECT_FALSE(song.userId.empty());
    // The uploader id read from both fields must agree.
    EXPECT_EQ(song.userId, song.flatUserId);

    ASSERT_TRUE(reply.Parse(RequestHotRecommendation(20)));
    // The argument is the page number, and page 20 still holds 20 songs.
    EXPECT_EQ(reply.Count(SongsPath), 20);
    EXPECT_EQ(ReadApiSong(reply, SongsPath, 0).pic100.rfind(media, 0), 0u);

    // Search and an uploader's songs are for logged-in listeners, ten songs a page.
    ASSERT_TRUE(reply.Parse(RequestSearch("晚风", 1)));
    EXPECT_EQ(StateAsText(reply), ApiState::Refused);
    EXPECT_EQ(ServiceMessage(reply), "请先登录");
    ASSERT_TRUE(reply.Parse(RequestUploaderSongs("5003", 1)));
    EXPECT_EQ(StateAsNumber(reply), ApiState::Refused);
    // Storing SessionCookie directly, without logging in, is enough for the fake to accept the
    // calls below.
    StoreCookieText(LoginCookie, SessionCookie);

    ASSERT_TRUE(reply.Parse(RequestSearch("晚风", 1)));
    EXPECT_EQ(StateAsText(reply), ApiState::Accepted);
    ASSERT_GT(reply.Count(SongsPath), 0);
    EXPECT_EQ(ReadApiSong(reply, SongsPath, 0).name.rfind("晚风", 0), 0u);

    // Search pages and uploader pages both hold ten songs.
    EXPECT_EQ(reply.Count(SongsPath), 10);
    ASSERT_TRUE(reply.Parse(RequestUploaderSongs("5003", 1)));
    EXPECT_EQ(StateAsNumber(reply), ApiState::Accepted);
    EXPECT_EQ(reply.Count(SongsPath), 10);

    ASSERT_TRUE(reply.Parse(RequestBulletComments("230001")));
    // Bullet comments are counted under the same SongsPath as song lists.
    ASSERT_GT(reply.Count(SongsPath), 0);
    const ApiBulletComment comment = ReadBulletComment(reply, 0);
    EXPECT_EQ(comment.avatar50.rfind(media, 0), 0u);
    EXPECT_FALSE(comment.userName.empty());
    EXPECT_FALSE(comment.content.empty());

    // Charts come raw: the songs sit under "lists" and the period word.
    ASSERT_TRUE(reply.Parse(RequestHotChart(ChartPeriod::Weekly)));
    // Chart replies are read by raw path, not through the song helpers, and their counts match the
    // limit each period sends: 50 weekly and 30 daily.
    EXPECT_EQ(reply.Count("lists.weekly"), 50);
    ASSERT_TRUE(reply.Parse(RequestHotChart(ChartPeriod::Daily)));
    EXPECT_EQ(reply.Count("lists.daily"), 30);
    EXPECT_FALSE(reply.GetText("lists.daily[29].user_id").empty());
}

TEST(MusicApiReply, StateAsNumberOrAsText)
{
    struct Row
    {
        const char* json;
        ApiState asNumber;
        ApiState asText;
    };
    // StateAsNumber reads the leading digits, so "1abc" counts as accepted, and it treats a
    // missing state as refused. StateAsText gives Neither in both of those cases. Both readers
    // give Neither for "2" and for a boolean.
    const Row rows[] = {
        {R"({"state":"1"})", ApiState::Accepted, ApiState::Accepted},
        {R"({"state":"0"})", ApiState::Refused, ApiState::Refused},
        {R"({"state":1})", ApiState::Accepted, ApiState::Accepted},
        {R"({"state":0})", ApiState::Refused, ApiState::Refused},
        {R"({"message":"x"})", ApiState::Refused, ApiState::Neither},
        {R"({"state":"2"})", ApiState::Neither, ApiState::Neither},
        {R"({"state":true})", ApiState::Neither, ApiState::Neither},
        {R"({"state":"1abc"})", ApiState::Accepted, ApiState::Neither},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.json);
        JsonReader reply;
        ASSERT_TRUE(reply.Parse(row.json));
        EXPECT_EQ(StateAsNumber(reply), row.asNumber);
        EXPECT_EQ(StateAsText(reply), row.asText);
    }
}

} // namespace

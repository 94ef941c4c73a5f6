#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/Cookies.h"
#include "common/HttpRequest.h"
#include "service/AccountCookies.h"
#include "service/MusicApiRequests.h"
#include "shell/Deployment.h"
#include "tests/support/FakeHosts.h"
#include "tests/support/FakeLogin.h"
#include "tools/fake-service/FakeTlsFront.h"

namespace {

// The fake service with its TLS front; the API host named with https.
struct SecureLogin : ::testing::Test
{
    FakeService fake;
    FakeTlsFront tls;

    void SetUp() override
    {
        ASSERT_GT(StartFakeForAllHosts(fake), 0);
        ASSERT_GT(tls.Start(fake.Port()), 0);
        setenv("LUMO_API_HOST", tls.BaseUrl().c_str(), 1);
        setenv("LUMO_CA_FILE", tls.CertificateFile().c_str(), 1);
        LoginCookie.clear();
    }

    void TearDown() override
    {
        unsetenv("LUMO_CA_FILE");
        LoginCookie.clear();
    }

    // "http://localhost:port" + path: the fake again, under another host name.
    std::string OtherHost(const std::string& path) const
    {
        return "http://localhost:" + std::to_string(fake.Port()) + path;
    }
};

} // namespace

// A host setting that names https makes every URL for that host https, and the login goes
// over TLS against a certificate the program checks.
TEST_F(SecureLogin, LogsInOverTlsWithACheckedCertificate)
{
    EXPECT_EQ(DeploymentUrl(ApiHost(), "/index/login"), tls.BaseUrl() + "/index/login");
    setenv("LUMO_WEB_HOST", "HTTPS://web.example:8443", 1);
    EXPECT_EQ(DeploymentUrl(WebHost(), "/sound/1"), "https://web.example:8443/sound/1");
    setenv("LUMO_WEB_HOST", "https://web.example/path", 1);
    EXPECT_EQ(WebHost(), "") << "a path in a host setting leaves it unconfigured";

    ASSERT_TRUE(LogInToFake());
    const std::vector<FakeRequest> logins = fake.RequestsTo("/index/login");
    ASSERT_EQ(logins.size(), 1u);
    EXPECT_EQ(logins[0].Header("Host"), "127.0.0.1:" + std::to_string(tls.Port())) << "not through the TLS front";
    EXPECT_EQ(logins[0].Param("username"), FakeTestPhone);

    // The certificate is checked: without the CA that made it, nothing is sent.
    unsetenv("LUMO_CA_FILE");
    LoginCookie.clear();
    EXPECT_FALSE(LogInToFake());
    EXPECT_EQ(fake.CountRequests("/index/login"), 1);
}

// A redirect of the login never carries the account and password to another host, and never
// takes a secure request to plain HTTP.
TEST_F(SecureLogin, ARedirectedLoginKeepsItsBodyAtHome)
{
    setenv("LUMO_API_HOST", ("127.0.0.1:" + std::to_string(fake.Port())).c_str(), 1);
    fake.Route("", "/elsewhere", [](const FakeRequest&, FakeReply& reply) { reply.Content("{}", "application/json"); });
    const std::string plainElsewhere = fake.BaseUrl() + "/elsewhere";
    const struct
    {
        const char* name;
        bool secure;
        int status;
        std::string location;
        const char* arrives; // the method that reaches /elsewhere, "" for none
    } cases[] = {
        {"307 to another host", false, 307, OtherHost("/elsewhere"), ""},
        {"308 to another host", false, 308, OtherHost("/elsewhere"), ""},
        {"307 to another port", false, 307, tls.BaseUrl() + "/elsewhere", ""},
        {"307 on the same host", false, 307, plainElsewhere, "POST"},
        {"302 to another host: a GET without the body", false, 302, OtherHost("/elsewhere"), "GET"},
        {"https to http", true, 302, plainElsewhere, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setenv("LUMO_API_HOST", c.secure ? tls.BaseUrl().c_str() : ("127.0.0.1:" + std::to_string(fake.Port())).c_str(),
               1);
        fake.ClearLog();
        fake.Route("POST", "/index/login", [&](const FakeRequest&, FakeReply& reply) {
            reply.status = c.status;
            reply.Header("Location", c.location);
        });
        RequestLogin(FakeTestPhone, FakeTestPassword);
        const std::vector<FakeRequest> arrived = fake.RequestsTo("/elsewhere");
        if (*c.arrives == '\0') {
            EXPECT_TRUE(arrived.empty());
            continue;
        }
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_EQ(arrived[0].method, c.arrives);
        EXPECT_EQ(arrived[0].body.find(FakeTestPassword) != std::string::npos, std::string(c.arrives) == "POST");
    }
}

// Cookies set by a redirect's target on another host never join the session; the session's
// cookie is not sent there either.
TEST_F(SecureLogin, CookiesComeOnlyFromTheRequestsOwnHost)
{
    fake.Route("GET", "/away", [&](const FakeRequest&, FakeReply& reply) {
        reply.status = 302;
        reply.Header("Location", OtherHost("/landing"));
    });
    fake.Route("GET", "/home", [&](const FakeRequest&, FakeReply& reply) {
        reply.status = 302;
        reply.Header("Location", fake.BaseUrl() + "/landing");
    });
    fake.Route("GET", "/landing", [](const FakeRequest&, FakeReply& reply) {
        reply.Header("Set-Cookie", "PHPSESSID=planted; path=/");
        reply.Content("landed", "text/plain");
    });
    for (const auto& [path, kept] : {std::pair{"/away", false}, std::pair{"/home", true}}) {
        SCOPED_TRACE(path);
        fake.ClearLog();
        std::string cookies = "PHPSESSID=mine";
        EXPECT_EQ(HttpRequest(fake.BaseUrl() + path, 0, "", &cookies), "landed");
        EXPECT_EQ(cookies, kept ? "PHPSESSID=planted" : "PHPSESSID=mine");
        const std::vector<FakeRequest> landed = fake.RequestsTo("/landing");
        ASSERT_EQ(landed.size(), 1u);
        EXPECT_EQ(landed[0].HasHeader("Cookie"), kept);
    }
}

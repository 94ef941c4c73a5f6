#include "common/HttpRequest.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/fake-service/FakeService.h"

namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

class HttpRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        service.Route("", "/echo", [](const FakeRequest& request, FakeReply& reply) { reply.Content("body:" + request.body, "text/plain"); });
        ASSERT_NE(service.Start(), 0);
    }

    std::string Url(const std::string& path) const { return service.BaseUrl() + path; }
    FakeRequest Last() const { return service.Requests().back(); }

    FakeService service;
};

TEST_F(HttpRequestTest, EmptyHeaderTextGetsTheDefaultLinesInOrder)
{
    const std::string url = Url("/echo?x=1");
    std::string headers;
    EXPECT_EQ(HttpRequest(url, 0, "", nullptr, nullptr, &headers), "body:");
    EXPECT_EQ(headers, "Accept: */*\r\nReferer: " + url +
                           "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded");
    const FakeRequest got = Last();
    EXPECT_EQ(got.method, "GET");
    EXPECT_EQ(got.target, "/echo?x=1");
    Lines expected = {{"Host", "127.0.0.1:" + std::to_string(service.Port())},
                      {"User-Agent", "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)"},
                      {"Accept", "*/*"},
                      {"Referer", url},
                      {"Accept-Language", "zh-cn"},
                      {"Content-Type", "application/x-www-form-urlencoded"}};
    EXPECT_EQ(got.headers, expected);
}

} // namespace

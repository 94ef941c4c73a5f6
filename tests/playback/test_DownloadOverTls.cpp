#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/DownloadClick.h"
#include "tests/support/DownloadFixture.h"
#include "tests/support/MessageBoxAnswer.h"
#include "tools/fake-service/FakeTlsFront.h"

namespace {

struct DownloadOverTls : DownloadFixture<>
{
    FakeTlsFront tls;

    void SetUp() override
    {
        DownloadFixture::SetUp();
        ASSERT_GT(tls.Start(host.fake.Port()), 0);
        setenv("LUMO_CA_FILE", tls.CertificateFile().c_str(), 1);
    }

    void TearDown() override { unsetenv("LUMO_CA_FILE"); }
};

} // namespace

// A source on https is fetched as it is: over TLS, against the checked certificate, with the
// "https" inside its query unchanged. Made plain, the request would go out in the clear, to a
// port that speaks only TLS, and for another address.
TEST_F(DownloadOverTls, AnHttpsSourceIsFetchedOverTlsUnchanged)
{
    // A failed download says so in a box: answered, so that the failure shows here.
    MessageBoxAnswer failed(QStringLiteral("提示"), QStringLiteral("确认"));
    ClickDownload("晴天", tls.BaseUrl() + ToneSongPath + "?from=https");
    ASSERT_TRUE(WaitUntil([] { return WindowTimerRunning(MainHwnd, DownloadTimer); }, 5000));
    ASSERT_TRUE(WaitUntil(DownloadPollEnded, 10000));
    EXPECT_EQ(failed.Answered(), 0) << failed.Text().toStdString();

    const std::filesystem::path file = MusicFolder() / DownloadFileName("晴天");
    ASSERT_EQ(MusicFiles(), std::vector<std::filesystem::path>{file});
    const std::string tone = ReadMediaFile(FakeMediaFile::Tone10s);
    const std::string bytes = ReadFileBytes(file);
    ASSERT_GE(bytes.size(), tone.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tone.size()), tone);
    const std::vector<FakeRequest> fetched = host.fake.RequestsTo(ToneSongPath);
    ASSERT_FALSE(fetched.empty());
    for (const FakeRequest& request : fetched) {
        EXPECT_EQ(request.Header("Host"), "127.0.0.1:" + std::to_string(tls.Port())) << "not through the TLS front";
        EXPECT_EQ(request.query, "from=https");
    }
}

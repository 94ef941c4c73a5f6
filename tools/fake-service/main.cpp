// lumo-fake-service: the loopback stand-in for every remote endpoint, run by scripts/run.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/fake-service/FakeCatalogue.h"
#include "tools/fake-service/FakeMusicApi.h"
#include "tools/fake-service/FakeService.h"

int main(int argc, char** argv)
{
    int port = 18080;
    long throttle = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--throttle") == 0 && i + 1 < argc) {
            throttle = std::atol(argv[++i]); // every reply at this many bytes a second: a server that trickles
        } else if (std::strcmp(argv[i], "--bullets") == 0 && i + 1 < argc) {
            SetFakeBulletCount(std::atoi(argv[++i])); // comments a song gets, at most the 120 asked for
        } else {
            std::fprintf(stderr, "usage: %s [--port N] [--throttle BYTES_PER_SECOND] [--bullets N]\n", argv[0]);
            return 2;
        }
    }

    // Block the stop signals before any thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    FakeService service;
    service.SetLogToStderr(true);
    service.SetThrottle("", throttle);
    if (service.StartWithAllRoutes(port) == 0) {
        std::fprintf(stderr, "lumo-fake-service: cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    }
    std::fprintf(stderr, "lumo-fake-service: listening on %s (media in %s)\n", service.BaseUrl().c_str(),
                 FakeService::MediaDir().c_str());
    std::fprintf(stderr,
                 "lumo-fake-service: test account %s, password %s; register another phone (e.g. %s) with the "
                 "SMS code %s\n",
                 FakeTestPhone, FakeTestPassword, FakeFreePhone, FakeVerificationCode);

    int received = 0;
    sigwait(&stopSignals, &received);
    service.Stop();
    return 0;
}

/*
 * Registers the media, music API, server script and lyrics routes on one service, in that order.
 */
#include "tools/fake-service/FakeRoutes.h"

#include "tools/fake-service/FakeService.h"

void RegisterAllRoutes(FakeService& service)
{
    RegisterMediaRoutes(service);
    RegisterMusicApiRoutes(service);
    RegisterServerScriptRoutes(service);
    RegisterLyricsRoutes(service);
}

#pragma once

class FakeService;

// Registers the routes of every area on the service: the one place the program's main
// and FakeService::StartWithAllRoutes go through. Each area adds its line in FakeRoutes.cpp.
void RegisterAllRoutes(FakeService& service);

// The generated pictures and MP3s under /media/ (FakeMedia.cpp).
void RegisterMediaRoutes(FakeService& service);

// The music service's API and web hosts (FakeMusicApi.cpp).
void RegisterMusicApiRoutes(FakeService& service);

// The program's server script "/lumo.php" (FakeServerScript.cpp).
void RegisterServerScriptRoutes(FakeService& service);

// The public lyrics service: /search and /download (FakeLyrics.cpp).
void RegisterLyricsRoutes(FakeService& service);

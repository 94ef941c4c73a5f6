#pragma once

#include <string>

// What the fake music service (FakeMusicApi.cpp) expects of its clients.

// The agent line the mobile app sends; requests without it are turned away.
extern const char* const FakeMobileAgent;

// The verification code the fake "sends by SMS" to every phone.
extern const char* const FakeVerificationCode;

// How many bullet comments /bullet/get answers per song, at most the request's limit
// (12 until set; benchmarks ask for a full screen).
void SetFakeBulletCount(int count);

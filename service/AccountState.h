#pragma once

#include <atomic>

// 1 while a listener is logged in to the music service, 0 otherwise.
extern std::atomic<int> LoggedIn;

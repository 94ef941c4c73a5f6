/*
 * Defines the logged-in flag, starting at 0, nobody logged in.
 */
#include "service/AccountState.h"

std::atomic<int> LoggedIn{0};

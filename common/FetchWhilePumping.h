#pragma once

#include <string>

// A plain GET of the URL (HttpRequest with its defaults, a longer body than maxBodyBytes
// failing it when given). On the UI thread it runs on a worker while every event is
// dispatched, so that a slow or silent server never freezes the window (handlers may run
// meanwhile); elsewhere it runs in place. The bytes, "" on failure.
std::string FetchWhilePumping(const std::string& url, long long maxBodyBytes = 0);

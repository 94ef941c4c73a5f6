#pragma once

#include <functional>
#include <string>

// Network work that the UI thread has to wait for without freezing the window.

// Runs the work and returns once it has finished and at least minimumMs have passed. On the UI
// thread the work runs on a worker while every event is dispatched, so that a slow or silent
// server never freezes the window (handlers may run meanwhile); elsewhere it runs in place.
void RunWhilePumping(const std::function<void()>& work, int minimumMs = 0);

// A plain GET of the URL (HttpRequest with its defaults), waited for as RunWhilePumping waits.
std::string FetchWhilePumping(const std::string& url);

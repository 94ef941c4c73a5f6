#pragma once

#include <functional>
#include <string>

// The single-instance lock: a flock on $XDG_RUNTIME_DIR/<name>.lock (else /tmp/<name>-<uid>.lock),
// released by the kernel however the process ends, and a local socket <name>-<uid> beside it on
// which a later start asks the running copy to come forward.

// Takes the lock for this process's life; false when another process holds it. A lock file
// that cannot be opened at all counts as taken (the program runs unguarded rather than not at all).
bool TryLockInstance(const std::string& name);

// While holding the lock: listens on the socket and calls onActivate (UI thread) for each
// "activate" that arrives. A socket left by a copy that died is replaced.
bool ListenForActivation(const std::string& name, std::function<void()> onActivate);

// Asks the copy holding the lock to come forward; false when it could not be reached.
// Waits a short, bounded time, never for a window.
bool SendActivation(const std::string& name);

// The lock file's path and the socket's path for the name.
std::string InstanceLockPath(const std::string& name);
std::string InstanceSocketPath(const std::string& name);

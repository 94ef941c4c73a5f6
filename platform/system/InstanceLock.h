#pragma once

#include <functional>
#include <string>

// The single-instance lock: a flock on <folder>/<name>.lock, released by the kernel however the
// process ends, and a local socket <folder>/<name>-<uid> beside it on which a later start asks the
// running copy to come forward. The folder is $XDG_RUNTIME_DIR when it is a folder of this user's
// closed to others, else $XDG_CACHE_HOME/lumo-runtime (~/.cache/lumo-runtime), made 0700 and
// checked the same way; never a shared name that another user could take first.

// Takes the lock for this process's life; false when another process holds it. A lock file
// that cannot be opened at all counts as taken (the program runs unguarded rather than not at all).
bool TryLockInstance(const std::string& name);

// While holding the lock: listens on the socket and calls onActivate (UI thread) for each
// "activate" that arrives. A socket left by a copy that died is replaced.
bool ListenForActivation(const std::string& name, std::function<void()> onActivate);

// Asks the copy holding the lock to come forward; false when it could not be reached.
// Waits a short, bounded time, never for a window.
bool SendActivation(const std::string& name);

// The lock file's path and the socket's path for the name; "" when no private folder can be had
// (the lock then counts as taken by this copy, and no activation is heard).
std::string InstanceLockPath(const std::string& name);
std::string InstanceSocketPath(const std::string& name);

/*
 * A single atomic flag, so any thread may set or read it.
 */
#include "platform/toolkit/ToolkitEvents.h"

#include <atomic>

namespace {
std::atomic<bool> g_blocked{false};
}

void BlockToolkitEvents(bool blocked)
{
    g_blocked = blocked;
}

bool ToolkitEventsBlocked()
{
    return g_blocked;
}

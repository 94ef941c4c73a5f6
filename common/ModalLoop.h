#pragma once

#include "platform/system/WindowHandles.h"

// Dispatches the UI thread's events until the window no longer exists (or the application
// quits); returns at once for a window that does not exist. Gives 0.
int RunModalLoop(WindowHandle window);

// Destroys the window (hidden at once, deleted when the event loop next runs); false when it
// does not exist. Callable from any thread.
bool DestroyWindowHandle(WindowHandle window);

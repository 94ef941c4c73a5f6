#pragma once

// Once the program has begun to exit, the toolkit delivers no more clicks, menu
// commands or other events to handlers.
void BlockToolkitEvents(bool blocked);

// Whether events are being held back.
bool ToolkitEventsBlocked();

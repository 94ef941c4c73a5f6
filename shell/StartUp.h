#pragma once

// The start of the program on the UI thread, after the application object exists: single
// instance, the main host window, its contents, the overlay windows and the message loops.
// Returns the process's exit code when the run is over.
int StartUp();

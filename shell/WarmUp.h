#pragma once

// Starts, once, a thread that reads what the first paint of the main window will ask the system
// for and what no window waits on: the list of fonts, and the fallback fonts of the program's
// Chinese texts. The UI thread builds the window meanwhile and finds them ready. Call it after
// the application object exists; its end waits for the thread.
void StartWarmUp();

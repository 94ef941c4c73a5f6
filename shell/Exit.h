#pragma once

// The program's own exit: cleans up, lets the stopped work settle for 500 ms, then closes the
// main window; it returns at once, its waits are posted steps. Any thread: a call off the UI
// thread is posted there.
void ExitProgram();

// Takes down, in order, the tray icon, the overlay windows and their workers, the player's
// workers, the audio library and the main window's timers. From its start on, timer starts are
// ignored and every message box, input box and menu is dismissed (one asked for later answers as
// closed at once, showing nothing); clicks inside its pauses still run their handlers. Every step
// is harmless when repeated. Returns when all is done (its short waits dispatch events): the
// window's close handler. UI thread.
void CleanUpBeforeExit();

// Whether CleanUpBeforeExit has begun (any thread).
bool ExitBegun();

#pragma once

// The threads the calling thread has started so far, even those that have ended since: a test
// that counts them before and after a piece of work run on its thread sees the threads that work
// made, and not those others (a stream's transfer, a test server's connections) start meanwhile.
int ThreadsStartedHere();

#pragma once

// The threads the process has started so far, whoever started them: a test that counts them
// before and after a piece of work sees the threads it made, even those that have ended since.
int ThreadsStarted();

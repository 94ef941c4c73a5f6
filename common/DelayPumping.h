#pragma once

// Waits amount units of time (unit 0 milliseconds, 1 seconds, 2 minutes, 3 hours) and returns true.
// On the UI thread every event is dispatched meanwhile and an amount of 0 returns at once without
// dispatching; on a worker it is a plain wait that the worker's stop ends early.
bool DelayPumping(int amount, int unit = 0);

#pragma once

// Gives the heap's unused memory back to the system once at least 1 MiB more of it lies free
// than after the last time (cheap to call on every tick).
void TrimWorkingSet();

#pragma once

// Gives the heap's unused memory back to the system once at least 1 MiB more of it lies free
// than after the last time.
void TrimWorkingSet();

// The same, looking at the heap at most once every ten seconds: for a timer's every tick. Each
// look walks every free block of every arena, some 5 % of the program's CPU while it played
// when it ran twice a second.
void TrimWorkingSetNowAndThen();

// Caps the allocator at two heap arenas. Every request runs on a short-lived thread of its
// own, and with one arena per thread the freed pages of each stay with its arena: the
// resident size crept up about 3 MB every ten songs over a long run.
void LimitHeapArenas();

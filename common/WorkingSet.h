#pragma once

// Gives the heap's unused memory back to the system once at least 1 MiB more of it lies free
// than after the last time (cheap to call on every tick).
void TrimWorkingSet();

// Caps the allocator at two heap arenas. Every request runs on a short-lived thread of its
// own, and with one arena per thread the freed pages of each stay with its arena: the
// resident size crept up about 3 MB every ten songs over a long run.
void LimitHeapArenas();

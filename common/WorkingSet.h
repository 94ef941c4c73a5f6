#pragma once

// Gives the heap's unused memory back to the system.
void TrimWorkingSet();

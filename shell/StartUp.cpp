#include "shell/StartUp.h"

#include <cstdio>

// The host window comes from the toolkit layer; until it is bound here there is nothing to show.
int StartUp()
{
    std::fputs("lumo: the host window cannot be made\n", stderr);
    return 1;
}

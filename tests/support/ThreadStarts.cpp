#include "tests/support/ThreadStarts.h"

#include <dlfcn.h>
#include <pthread.h>

namespace {
thread_local int StartedHere = 0;
} // namespace

// Linked into a test executable only when ThreadsStartedHere is used: every pthread_create of the
// process passes here on its way to the next definition (the C library's, or a sanitizer's).
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const int made = next(thread, attributes, body, argument);
    if (made == 0)
        ++StartedHere;
    return made;
}

int ThreadsStartedHere()
{
    return StartedHere;
}

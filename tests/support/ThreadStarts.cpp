#include "tests/support/ThreadStarts.h"

#include <atomic>

#include <dlfcn.h>
#include <pthread.h>

namespace {
std::atomic<int> Started{0};
} // namespace

// Linked into a test executable only when ThreadsStarted is used: every pthread_create of the
// process passes here on its way to the next definition (the C library's, or a sanitizer's).
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument)
{
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static const auto next = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const int made = next(thread, attributes, body, argument);
    if (made == 0)
        ++Started;
    return made;
}

int ThreadsStarted()
{
    return Started.load();
}

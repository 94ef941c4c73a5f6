/*
 * Loads a library at run time and looks up routines in it, writing to standard error when either
 * step fails. RTLD_NOW resolves every symbol at open, so an incomplete library fails there rather
 * than at a later call.
 */
#include "platform/system/SharedLibrary.h"

#include <cstdio>

void* OpenSharedLibrary(const char* file, const char* what)
{
    void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library)
        std::fprintf(stderr, "lumo: %s: %s\n", what, dlerror());
    return library;
}

void* SharedLibraryRoutine(void* library, const char* name, const char* what)
{
    void* routine = dlsym(library, name);
    if (!routine)
        std::fprintf(stderr, "lumo: %s: the library lacks %s\n", what, name);
    return routine;
}

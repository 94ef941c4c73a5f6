#pragma once

#include <dlfcn.h>

// A system library loaded while the program runs rather than linked, kept for the whole run.
// Opens the file (a soname); nullptr when it cannot, said on standard error after "what": the
// feature that goes without it.
void* OpenSharedLibrary(const char* file, const char* what);

// Looks a routine of the library up by its name; false, said on standard error, when it lacks it.
void* SharedLibraryRoutine(void* library, const char* name, const char* what);

template <typename Routine> bool FindRoutine(void* library, const char* name, Routine& routine, const char* what)
{
    routine = reinterpret_cast<Routine>(SharedLibraryRoutine(library, name, what));
    return routine != nullptr;
}

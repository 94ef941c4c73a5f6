#include "platform/system/EscapedException.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace {
// A handler that throws on every 30 ms tick must not fill the terminal.
constexpr int MostReportsPerPlace = 5;
}

void ReportEscapedException(const char* where, std::exception_ptr escaped)
{
    static std::mutex* lock = new std::mutex; // never destroyed: workers may report at exit
    static auto* counts = new std::map<std::string, int>;
    int count = 0;
    {
        std::lock_guard guard(*lock);
        count = ++(*counts)[where];
    }
    if (count > MostReportsPerPlace)
        return;
    std::string what = "an unknown exception";
    try {
        if (escaped)
            std::rethrow_exception(escaped);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    std::fprintf(stderr, "lumo: an exception escaped %s and was dropped: %s%s\n", where, what.c_str(),
                 count == MostReportsPerPlace ? " (later ones are not told)" : "");
    std::fflush(stderr);
}

#include "platform/system/EscapedException.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

namespace {
// Past this many different ones nothing more is said.
constexpr std::size_t MostToldApart = 64;
} // namespace

void ReportEscapedException(const char* where, std::exception_ptr escaped)
{
    std::string what = "an unknown exception";
    try {
        if (escaped)
            std::rethrow_exception(escaped);
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    static auto* lock = new std::mutex; // never destroyed: workers may report at exit
    static auto* said = new std::set<std::string>;
    std::lock_guard guard(*lock);
    if (said->size() < MostToldApart && said->insert(std::string(where) + '\n' + what).second) {
        std::fprintf(stderr, "lumo: %s ended on an error: %s\n", where, what.c_str());
        std::fflush(stderr);
    }
}

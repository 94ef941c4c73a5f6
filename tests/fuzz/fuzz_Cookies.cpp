// The stored cookie text and a reply's cookies (split at the first NUL byte), merged:
// the result is what was stored, and for ASCII texts its pairs hold no blank and none repeats.
// (Texts are GBK and split as such: a byte from 0x81 up takes the next byte with it, even the
// ";" of a separator, so a stray lead byte joins two pairs. The program has always read them
// this way; those inputs still run for memory errors.)
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "common/Cookies.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    std::string cookies(input.substr(0, nul));
    std::string reply(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));
    const std::string merged = MergeCookies(cookies, reply);
    if (merged != cookies)
        __builtin_trap();
    const bool ascii =
        std::all_of(input.begin(), input.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii)
        return 0;
    // Empty pairs (";;" in a reply) stay, once: the program has always sent them on.
    std::set<std::string_view> seen;
    for (size_t from = 0; from <= merged.size();) {
        const size_t end = std::min(merged.find("; ", from), merged.size());
        const std::string_view pair = std::string_view(merged).substr(from, end - from);
        if (pair.find(' ') != std::string_view::npos || !seen.insert(pair).second)
            __builtin_trap();
        from = end + 2;
    }
    return 0;
}

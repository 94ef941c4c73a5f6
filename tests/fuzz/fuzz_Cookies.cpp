// The stored cookie text and a reply's cookies (split at the first NUL byte), merged twice:
// the pairs of the result hold no blank and none repeats.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/Cookies.h"
#include "common/TextUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t nul = input.find('\0');
    std::string cookies(input.substr(0, nul));
    std::string reply(nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1));
    const std::string merged = MergeCookies(cookies, reply);
    if (merged != cookies || ReplaceText(merged, "; ", ";").find(' ') != std::string::npos)
        __builtin_trap();
    if (RemoveDuplicateItems(merged, "; ") != merged)
        __builtin_trap();
    return 0;
}

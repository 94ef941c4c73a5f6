// A reply's header block as curl hands it over: the cookies its Set-Cookie lines set (in any
// letter case), merged into a stored cookie text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/Cookies.h"
#include "common/ReplyCookies.h"
#include "common/TextUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view block(reinterpret_cast<const char*>(data), size);
    const std::string folded = ReplaceText(block, "Set-Cookie", "Set-Cookie", 1, -1, false);
    std::string reply = ReplyCookiesOf(folded);
    std::string cookies = "a=1; b=2";
    MergeCookies(cookies, reply);
    return 0;
}

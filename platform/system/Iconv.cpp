#include "platform/system/Iconv.h"

#include <cerrno>
#include <iconv.h>

namespace {

const char* IconvName(Encoding e)
{
    switch (e) {
    case Encoding::Gbk: return "GBK";
    case Encoding::Utf8: return "UTF-8";
    case Encoding::Utf16Le: return "UTF-16LE";
    }
    return "UTF-8";
}

// Length of the input character starting at p, so a bad one can be skipped whole.
size_t CharLength(const unsigned char* p, size_t left, Encoding e)
{
    if (left == 0)
        return 0;
    switch (e) {
    case Encoding::Gbk: return (p[0] >= 0x81 && p[0] <= 0xFE && left >= 2) ? 2 : 1;
    case Encoding::Utf8: {
        size_t n = 1;
        if (p[0] >= 0xF0 && p[0] <= 0xF4)
            n = 4;
        else if (p[0] >= 0xE0)
            n = 3;
        else if (p[0] >= 0xC2 && p[0] < 0xE0)
            n = 2;
        // Stop at the first byte that is not a continuation byte.
        size_t k = 1;
        while (k < n && k < left && (p[k] & 0xC0) == 0x80)
            ++k;
        return k;
    }
    case Encoding::Utf16Le: {
        if (left < 2)
            return left;
        unsigned unit = p[0] | (p[1] << 8);
        return (unit >= 0xD800 && unit <= 0xDBFF && left >= 4) ? 4 : 2;
    }
    }
    return 1;
}

} // namespace

std::string ConvertEncoding(std::string_view input, Encoding from, Encoding to)
{
    if (input.empty())
        return {};
    iconv_t cd = iconv_open(IconvName(to), IconvName(from));
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    const std::string question = to == Encoding::Utf16Le ? std::string("?\0", 2) : std::string("?");

    std::string out;
    out.reserve(input.size() * 2);
    char buffer[4096];
    auto* in = const_cast<char*>(input.data());
    size_t inLeft = input.size();
    while (inLeft > 0) {
        char* dst = buffer;
        size_t dstLeft = sizeof buffer;
        size_t r = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        out.append(buffer, dst - buffer);
        if (r != static_cast<size_t>(-1))
            continue;
        if (errno == E2BIG)
            continue;
        // EILSEQ (cannot be represented or malformed) or EINVAL (cut short):
        // one "?" for the character, then go on after it.
        size_t skip = CharLength(reinterpret_cast<unsigned char*>(in), inLeft, from);
        if (skip == 0)
            break;
        out += question;
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buffer;
    size_t dstLeft = sizeof buffer;
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buffer, dst - buffer);
    iconv_close(cd);
    return out;
}

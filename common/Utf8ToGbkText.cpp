/*
 * Converts UTF-8 bytes to GBK and drops everything from the first zero byte onward.
 */
#include "common/Utf8ToGbkText.h"

#include "platform/system/Iconv.h"

std::string Utf8ToGbkText(std::string_view bytes)
{
    std::string text = ConvertEncoding(bytes, Encoding::Utf8, Encoding::Gbk);
    size_t zero = text.find('\0');
    if (zero != std::string::npos)
        text.resize(zero);
    return text;
}

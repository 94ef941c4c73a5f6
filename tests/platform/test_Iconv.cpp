/*
 * Checks ConvertEncoding against a table of inputs, each converted from one encoding to another
 * and compared with the exact expected bytes. The table covers empty and plain ASCII input, both
 * directions between GBK and UTF-8, and a UTF-16LE target.
 */
#include "platform/system/Iconv.h"

#include <gtest/gtest.h>

TEST(ConvertEncoding, RoundTripsAndSubstitutes)
{
    struct Case
    {
        std::string input;
        Encoding from, to;
        std::string expected;
    };
    // A character the target lacks and malformed input are each expected as a single "?", with the
    // bytes around them kept intact.
    const Case cases[] = {
        {"", Encoding::Gbk, Encoding::Utf8, ""},
        {"ab", Encoding::Gbk, Encoding::Utf8, "ab"},
        {"\xD6\xD0", Encoding::Gbk, Encoding::Utf8, "\xE4\xB8\xAD"}, // 中
        {"\xE4\xB8\xAD", Encoding::Utf8, Encoding::Gbk, "\xD6\xD0"},
        {"a\xF0\x9F\x8E\xB5"
         "b",
         Encoding::Utf8, Encoding::Gbk, "a?b"}, // emoji has no GBK form
        {"a\xFF"
         "b",
         Encoding::Utf8, Encoding::Gbk, "a?b"}, // malformed UTF-8
        {"\xD6\xD0", Encoding::Gbk, Encoding::Utf16Le, std::string("\x2D\x4E", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(ConvertEncoding(c.input, c.from, c.to), c.expected);
    }
}

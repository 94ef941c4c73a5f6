/*
 * Checks the byte-level text conversions between GBK, UTF-8 and UTF-16LE, all held in std::string,
 * and the URL, Base64 and hex encoders and decoders.
 */
#include "common/Encodings.h"

#include <string>

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(Encodings, GbkConversionsRoundTripAndSubstitute)
{
    // 中 in GBK, UTF-8 and UTF-16LE.
    const std::string gbk = "a\xD6\xD0";
    const std::string utf8 = "a\xE4\xB8\xAD";
    const std::string utf16 = "a\0\x2D\x4E"s;
    EXPECT_EQ(GbkToUtf8(gbk), utf8);
    EXPECT_EQ(GbkToUtf8Text(gbk), utf8);
    // GbkToUtf16 appends a two-byte zero ending unless its second argument is true.
    EXPECT_EQ(GbkToUtf16(gbk), utf16 + "\0\0"s);
    EXPECT_EQ(GbkToUtf16(gbk, true), utf16);
    // Utf16ToUtf8 stops at the first zero code unit, so "tail" never reaches the output.
    EXPECT_EQ(Utf16ToUtf8(utf16 + "\0\0tail"s), utf8);
    EXPECT_EQ(MultiByteToWideText(utf8), utf16 + "\0\0"s);
    // MultiByteToWideText reads UTF-8 by default and GBK when given Encoding::Gbk.
    // WideToMultiByteText, on the next lines, writes GBK by default.
    EXPECT_EQ(MultiByteToWideText(gbk, Encoding::Gbk), utf16 + "\0\0"s);
    EXPECT_EQ(WideToMultiByteText(utf16), gbk);
    EXPECT_EQ(WideToMultiByteText(utf16, Encoding::Utf8), utf8);
    // Empty in, empty out; texts end at their zero byte.
    EXPECT_EQ(GbkToUtf16(""), "");
    EXPECT_EQ(GbkToUtf8(""), "");
    EXPECT_EQ(MultiByteToWideText(""), "");
    // The s suffix keeps the zero byte inside the string, so this checks that the conversion stops
    // at the zero rather than at the string's size.
    EXPECT_EQ(GbkToUtf8("ab\0cd"s), "ab");
    // What GBK cannot hold becomes "?": U+1F3B5 (a surrogate pair) and U+AC00.
    EXPECT_EQ(WideToMultiByteText("x\0\x3C\xD8\xB5\xDFy\0"s), "x?y");
    EXPECT_EQ(WideToMultiByteText("\x00\xAC"s), "?");
    EXPECT_EQ(GbkToUtf8("\xFFz"), "?z"); // no GBK character
}

TEST(Encodings, UrlEncodeFlags)
{
    struct Case
    {
        std::string text;
        bool keepSafe, toUtf8;
        std::string encoded;
    };
    // With keepSafe false every byte is escaped, letters included. With it true, letters, digits,
    // '-' and '.' stay, while '_', '~' and space are escaped. toUtf8 turns GBK input into UTF-8
    // before escaping, so the two GBK bytes come out as the three UTF-8 escapes.
    const Case cases[] = {
        {"", false, false, ""},
        {"ab", false, false, "%61%62"},
        {"a-b.c_d", true, false, "a-b.c%5Fd"},
        {" ", true, false, "%20"},
        {"Zz09~", true, false, "Zz09%7E"},
        {"\xE4\xB8\xAD", false, false, "%E4%B8%AD"},
        {"\xD6\xD0", false, false, "%D6%D0"},
        {"\xD6\xD0", false, true, "%E4%B8%AD"},
        {"a\xD6\xD0", true, true, "a%E4%B8%AD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(UrlEncode(c.text, c.keepSafe, c.toUtf8), c.encoded);
    }
}

TEST(Encodings, Base64Decode)
{
    struct Case
    {
        std::string text;
        bool dropZeros;
        std::string bytes;
    };
    const Case cases[] = {
        {"", false, ""},
        {"QQ==", false, "A"},
        {"QUI=", false, "AB"},
        {"QUJD", false, "ABC"},
        {"QQ", false, "A\0\0"s},
        {"QQ", true, "A"},
        {"QUJDRA==", false, "ABCD"},
        {"QUJD\r\nRE VG\r\nRg==", false, "ABCDEFF"},
        {"QUJD\xA1\xA1RA==", false, "ABCD"},
        {"AAAA", true, ""},
        {"AP8A", false, "\0\xFF\0"s},
        {"5Lit5paH", false, "\xE4\xB8\xAD\xE6\x96\x87"},
        {"+/+/", false, "\xFB\xFF\xBF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Base64Decode(c.text, c.dropZeros), c.bytes);
    }
    // Malformed input still ends normally.
    EXPECT_NO_THROW(Base64Decode("=", false));
    EXPECT_NO_THROW(Base64Decode("Q===", false));
    // Only the trailing zeros go; the zero between a and b stays.
    EXPECT_EQ(TrimTrailingZeros("a\0b\0\0"s), "a\0b"s);
}

TEST(Encodings, HexTexts)
{
    EXPECT_EQ(HexTextToBytes("0aFF"), "\x0A\xFF");
    // An odd final digit becomes a byte of its own, here 4.
    EXPECT_EQ(HexTextToBytes("414"), "A\x04");
    EXPECT_EQ(HexTextToBytes(""), "");
    EXPECT_EQ(HexTextToInt(""), 0);
    EXPECT_EQ(HexTextToInt("ff"), 255);
    EXPECT_EQ(HexTextToInt("7FFFFFFF"), 0x7FFFFFFF);
    // BytesToHexText writes upper-case digits, while HexTextToBytes reads both cases.
    EXPECT_EQ(BytesToHexText("\x0A\xFF"), "0AFF");
    EXPECT_EQ(HexTextToBytes(BytesToHexText("\0\x01\x80"s)), "\0\x01\x80"s);
}

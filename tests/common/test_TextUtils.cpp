#include "common/TextUtils.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

// GBK bytes: "\xB0\xA1" is 啊, "\xD6\xD0" 中, "\xA1\xA1" the full-width space, and
// "\xB0\xA1\xA1\xB0" holds the bytes A1 A1 across two characters.

TEST(TextUtils, SearchesNeverMatchInsideACharacter)
{
    struct Case
    {
        std::string text, part;
        int start;
        bool ignoreCase;
        int forward;  // FindText (a start below 1 counts as 1)
        int backward; // FindTextReverse (a start below 1: from the end)
    };
    const Case cases[] = {
        {"abcabc", "bc", 1, false, 2, -1},
        {"abcabc", "bc", -1, false, 2, 5},
        {"abcabc", "bc", 3, false, 5, 2},
        {"abcabc", "bc", 5, false, 5, 5},
        {"abcabc", "BC", 1, false, -1, -1},
        {"abcabc", "BC", 1, true, 2, -1},
        {"abc", "", 1, false, -1, -1},
        {"", "a", 1, false, -1, -1},
        {"abc", "c", 9, false, -1, 3},
        // 0xB0 0xA1 then 0xA1 0xB0: the bytes A1 A1 straddle two characters.
        {"\xB0\xA1\xA1\xB0", "\xA1\xA1", -1, false, -1, -1},
        {"\xB0\xA1\xA1\xA1", "\xA1\xA1", -1, false, 3, 3},
        // A second byte that looks like an ASCII letter does not match that letter, nor fold.
        {"\x81"
         "A"
         "a",
         "A", -1, false, -1, -1},
        {"\x81"
         "A"
         "a",
         "a", -1, true, 3, 3},
        {"x\x81"
         "Ay",
         "\x81"
         "a",
         -1, true, -1, -1},
        // A part ending in a lone lead byte does not take half of a character.
        {"\xD6\xD0", "\xD6", -1, false, -1, -1},
        {"a\xD6\xD0"
         "b\xD6\xD0",
         "\xD6\xD0", -1, false, 2, 5},
        {std::string("ab\0ab", 5), "ab", 2, false, -1, 1}, // the text ends at its zero byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.part + " / " + std::to_string(c.start));
        EXPECT_EQ(FindText(c.text, c.part, c.start, c.ignoreCase), c.forward);
        EXPECT_EQ(FindTextReverse(c.text, c.part, c.start, c.ignoreCase), c.backward);
    }
}

TEST(TextUtils, CountsAndTextAfterLast)
{
    EXPECT_EQ(CountOccurrences("aaaa", "aa"), 2);
    EXPECT_EQ(CountOccurrences("AbAB", "ab"), 2);
    EXPECT_EQ(CountOccurrences("AbAB", "ab", true), 0);
    EXPECT_EQ(CountOccurrences("abc", ""), 0);
    EXPECT_EQ(CountOccurrences("", "a"), 0);
    EXPECT_EQ(CountOccurrences("\xB0\xA1\xA1\xB0\xA1\xA1", "\xA1\xA1"), 1);
    EXPECT_EQ(CountOccurrences("1,2,a,", "A,"), 1);

    EXPECT_EQ(TextAfterLast("[00:01.00][00:05.00]words", "]"), "words");
    EXPECT_EQ(TextAfterLast("[00:01.00][00:05.00]", "]"), "");
    EXPECT_EQ(TextAfterLast("no tags", "]"), "");
    EXPECT_EQ(TextAfterLast("a]b]c", "]", 3), "b]c");
    EXPECT_EQ(TextAfterLast("xAyaz", "A", -1, true), "z");
    EXPECT_EQ(TextAfterLast("xAyaz", "A"), "yaz");
}

TEST(TextUtils, SplitKeepsEmptyPiecesButNotALastOne)
{
    using Pieces = std::vector<std::string>;
    struct Case
    {
        std::string text, separator;
        int limit;
        Pieces pieces;
    };
    const Case cases[] = {
        {"", ",", -1, {}},
        {"abc", ",", -1, {"abc"}},
        {"1,2,3,4,5,", ",", -1, {"1", "2", "3", "4", "5"}},
        {"a,,b", ",", -1, {"a", "", "b"}},
        {",a", ",", -1, {"", "a"}},
        {",", ",", -1, {""}},
        {"a,,", ",", -1, {"a", ""}},
        {"3.7,URL,a,b", ",", 3, {"3.7", "URL", "a"}},
        {"3.7,URL,a", ",", 3, {"3.7", "URL", "a"}},
        {"a,b", ",", 0, {}},
        {"2!@#qnmlgb7!@#qnmlgb公告", "!@#qnmlgb", 3, {"2", "7", "公告"}},
        {"a\r\n\r\nb\r\n", "\r\n", -1, {"a", "", "b"}},
        {"a-这是分隔符-b", "-这是分隔符-", -1, {"a", "b"}},
        // \xB0\x2C is no GBK character, but a lead byte takes the next byte, comma or not.
        {"\xB0,a,b", ",", -1, {"\xB0,a", "b"}},
        {"abc", "", -1, {"abc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SplitText(c.text, c.separator, c.limit), c.pieces);
    }
}

TEST(TextUtils, TrimRemovesSpacesAndFullWidthSpaces)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"   ", ""},
        {"　 a b　 ", "a b"},
        {"\tab\r\n", "\tab\r\n"},         // only the two kinds of space
        {"\xB0\xA1\xA1", "\xB0\xA1\xA1"}, // 啊 and a lone byte: no full-width space at the end
        {"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
        {"  中文  ", "中文"},
    };
    for (const auto& [text, trimmed] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TrimText(text), trimmed);
    }
}

TEST(TextUtils, ReplacePairs)
{
    EXPECT_EQ(ReplaceFivePairs("1, 2, 3 ,4", -1, 1, false, ",", "", " ", ""), "1234");
    EXPECT_EQ(ReplaceFivePairs("a,b", -1, 1, false, "", "x"), "a,b");
    // The hot-chart rewrite: every key, case ignored.
    EXPECT_EQ(ReplaceFivePairs(R"({"Lists":{"daily":[]}})", -1, 1, false, "lists", "result", "daily", "data"),
              R"({"result":{"data":[]}})");
    EXPECT_EQ(ReplaceFivePairs("aAa", -1, 1, true, "a", "b"), "bAb");
    EXPECT_EQ(ReplaceFivePairs("aaaa", 2, 1, false, "a", "b"), "bbaa");
    EXPECT_EQ(ReplaceFivePairs("aaaa", -1, 3, false, "a", "b"), "aabb");
    EXPECT_EQ(ReplaceFivePairs("aaaa", 0, 1, false, "a", "b"), "aaaa");
    // Pairs apply in order, each to the result of the one before.
    EXPECT_EQ(ReplaceFivePairs("ab", -1, 1, false, "a", "b", "b", "c"), "cc");
    // A replacement is not searched again.
    EXPECT_EQ(ReplaceFivePairs("aa", -1, 1, false, "a", "aa"), "aaaa");
    // The characters that file names cannot hold.
    EXPECT_EQ(
        ReplaceFivePairs(ReplaceFivePairs("a\\b/c:d*e?f", -1, 1, false, "\\", "", "/", "", ":", "", "*", "", "?", ""),
                         -1, 1, false, "\"", "", "<", "", ">", "", "|", ""),
        "abcdef");
    // A backslash inside a GBK character is not a backslash.
    EXPECT_EQ(ReplaceFivePairs("\x95\x5C\\", -1, 1, false, "\\", ""), "\x95\x5C");
}

TEST(TextUtils, AnsiTextLengthCountsBytes)
{
    EXPECT_EQ(AnsiTextLength("13800138000"), 11);
    EXPECT_EQ(AnsiTextLength("中文"), 4);
    EXPECT_EQ(AnsiTextLength(std::string("ab\0cd", 5)), 2);
    EXPECT_EQ(BytesToText(std::string("ab\0cd", 5)), "ab");
}

TEST(TextUtils, WholeNumberReadsTheLeadingNumberOnly)
{
    const std::pair<std::string, std::int64_t> cases[] = {
        {"1700000000", 1700000000},  {"-42", -42}, {"12ab", 12}, {"", 0}, {"abc", 0}, {" 7", 0}, {"+7", 0},
        {"99999999999999999999", 0},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(WholeNumber(text), number) << text;
}

TEST(TextUtils, LeftWholeCharactersNeverCutsACharacter)
{
    const std::pair<std::string, std::size_t> cases[] = {
        {"ab\xD6\xD0", 3}, {"ab\xD6\xD0", 4}, {"\xD6\xD0\xB0\xA1", 3}, {"abc", 9}, {"abc", 0}, {"a\xD6", 2},
    };
    const std::string expected[] = {"ab", "ab\xD6\xD0", "\xD6\xD0", "abc", "", "a\xD6"};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(LeftWholeCharacters(cases[i].first, cases[i].second), expected[i]) << i;
}

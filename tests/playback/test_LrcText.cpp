#include "playback/LrcText.h"

#include <gtest/gtest.h>

TEST(LrcText, ReadsTimeTagsAndTexts)
{
    struct Case
    {
        const char* line;
        int second;
        const char* text;
    };
    const Case cases[] = {
        {"[00:12.34]Hello", 12, "Hello"},
        {"[00:12.51]Hello", 13, "Hello"},
        {"[00:12.500]Hello", 13, "Hello"},
        {"[01:02.50]x", 62, "x"},
        {"[01:02.51]x", 63, "x"},
        {"[00:10.00][00:20.00]Chorus", 10, "Chorus"},
        {"[ti:Some title]", 0, ""},
        {"[al:1999.10]", 1999, ""},
        {"[00:10]Hello", 0, "Hello"},
        {"[00:10]Hello. Bye", 10, "Hello. Bye"},
        {"[00:05.00 no closing bracket", 5, ""},
        {"no bracket:07.00]", 7, ""},
        {"[00:03.00]你好", 3, "你好"},
        // "]" as the trail byte of a double-byte character (0x81 0x5D) ends no tag.
        {"[00:04.00]\x81\x5D"
         "a",
         4,
         "\x81\x5D"
         "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto lines = ParseLrcText(c.line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], (LyricLine{c.second, c.text}));
    }
}

TEST(LrcText, SplitsAtLfWithOrWithoutCr)
{
    const std::vector<LyricLine> expected{{1, "a"}, {2, "b"}, {0, ""}, {3, "c"}};
    EXPECT_EQ(ParseLrcText("[00:01.00]a\r\n[00:02.00]b\r\n\r\n[00:03.00]c\r\n"), expected);
    EXPECT_EQ(ParseLrcText("[00:01.00]a\n[00:02.00]b\n\n[00:03.00]c"), expected);
    EXPECT_TRUE(ParseLrcText("").empty());
}

TEST(LrcText, ChoosesTheLineOfATickAndOfASeek)
{
    const std::vector<LyricLine> lines{{5, "one"}, {9, "two"}, {9, "two bis"}, {14, "three"}};
    struct TickCase
    {
        int second;
        std::optional<int> last;
        std::optional<std::size_t> expected;
    };
    const TickCase ticks[] = {
        {5, std::nullopt, 0},  {9, 5, 1},
        {9, 9, std::nullopt},  {6, 5, std::nullopt},
        {14, std::nullopt, 3}, {0, std::nullopt, std::nullopt},
    };
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.second);
        EXPECT_EQ(LineStartingAt(lines, t.second, t.last), t.expected);
    }
    struct SeekCase
    {
        int second;
        std::optional<std::size_t> expected;
    };
    const SeekCase seeks[] = {{0, 0}, {4, 0}, {5, 0}, {8, 0}, {9, 2}, {13, 2}, {14, 3}, {600, 3}};
    for (const auto& s : seeks) {
        SCOPED_TRACE(s.second);
        EXPECT_EQ(LineInForceAt(lines, s.second), s.expected);
    }
    EXPECT_EQ(LineInForceAt({}, 3), std::nullopt);
}

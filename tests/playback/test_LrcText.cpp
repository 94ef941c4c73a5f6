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

// The work of a reading, as its probe counts it, grows as the text does: the 2.9 MB line of "]"
// that a lyrics reply can carry once took over an hour, each "]" searched from the line's start.
TEST(LrcText, ReadsALongLineInTimeLinearInItsLength)
{
    auto work = [](std::size_t length) {
        const std::string line = "[00:01.00]" + std::string(length, ']') + "x";
        // A reading past ten passes over the text is stopped rather than waited for.
        const std::size_t most = 10 * (line.size() / LrcProbeBytes + 1);
        std::size_t probes = 0;
        const auto lines = ParseLrcText(line, [&] { return ++probes > most; });
        EXPECT_EQ(lines, (std::vector<LyricLine>{{1, "x"}})) << length << " bytes took over " << most << " probes";
        return probes;
    };
    const std::size_t half = work(1'450'000);
    const std::size_t whole = work(2'900'000);
    EXPECT_GT(half, 0u);
    EXPECT_LT(whole, half * 5 / 2);
}

// A probe that says stop ends the reading at once: nothing comes of it and it is not asked again.
TEST(LrcText, AReadingStopsWhenItsProbeSaysSo)
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "[00:01.00]a line\r\n";
    int probes = 0;
    EXPECT_FALSE(ParseLrcText(text, [&] { return ++probes == 3; }));
    EXPECT_EQ(probes, 3);
    const auto whole = ParseLrcText(text, [] { return false; });
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), 20000u);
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

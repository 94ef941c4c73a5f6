/*
 * Checks JsonReader, which parses a reply with Parse and then answers GetText and Count for paths
 * of member names joined by dots and zero-based indices in brackets. A table fixes what parses,
 * how scalars become text and how escapes and double-byte characters read. The later tests hold
 * the reader to its limits: a failed Parse or Free leaves nothing to read, nesting past 256 levels
 * or more than 500,000 values is refused, and no reply under TextReplyCap grows memory past a
 * fixed bound.
 */
#include "common/JsonReader.h"

#include <malloc.h>

#include <functional>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/HttpRequest.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/Sanitizers.h"

namespace {

// GetText gives a scalar's text and "" for anything else; Count gives an array's or object's size
// and 0 for anything else, including a path that leads nowhere.
struct Read
{
    std::string path;
    std::string text; // GetText
    int count;        // Count
};

// Reads run even when Parse refuses, so a refused reply must read as "" and 0 on every path.
struct Case
{
    const char* name;
    std::string reply;
    bool parsed;
    std::vector<Read> reads;
};

// One record of two members inside "result.data", shared with the test of failed parses.
const std::string kSongs = R"({"result":{"data":[{"name":"晴天","id":12}]}})";

} // namespace

TEST(JsonReader, ParsesAndReadsByPath)
{
    // true reads "-1", false "0", null "". A number keeps 15 significant digits and takes exponent
    // form when its whole form needs more, so 1e15 reads "1E+15"; it does so below 0.0001 too, so
    // 0.00001 reads "1E-05". A duplicated name keeps its last value and counts once.
    const Case cases[] = {
        {"empty", "", false, {{"", "", 0}, {"a", "", 0}}},
        {"html", "<html><body>502 Bad Gateway</body></html>", false, {{"", "", 0}}},
        {"null", "null", false, {{"", "", 0}}},
        {"trailing garbage", "{} x", false, {{"", "", 0}}},
        {"truncated", R"({"result":{"data":[1,)", false, {{"result", "", 0}}},
        {"empty object", " \r\n\t{} ", true, {{"", "", 0}}},
        {"array",
         "[1,2,3]",
         true,
         {{"", "", 3}, {"[1]", "2", 0}, {"[2]", "3", 0}, {"[3]", "", 0}, {"[4]", "", 0}, {"[x]", "", 0}}},
        {"lists in a list",
         "[[1],[2,3],[]]",
         true,
         {{"[0][0]", "1", 0}, {"[0][1]", "", 0}, {"[1]", "", 2}, {"[2][0]", "", 0}, {"[3]", "", 0}}},
        {"nested paths",
         kSongs,
         true,
         {{"result.data[0].name", "晴天", 0},
          {"result.data[0].id", "12", 0},
          {"result.data[1].name", "", 0},
          {"result.data[1]", "", 0},
          {"result.data", "", 1},
          {"result.missing", "", 0},
          {"result.data[0].name", "晴天", 0},
          {"result.data[0]", "", 2},
          {"result", "", 1},
          {"result[0]", "", 0},        // an index on an object
          {"result.data.name", "", 0}, // a name on an array
          {"result.data[0]name", "", 0},
          {"result.data[0", "", 0}}},
        {"scalars",
         R"({"t":true,"f":false,"n":null,"s":"x","o":{},"a":[]})",
         true,
         {{"t", "-1", 0}, {"f", "0", 0}, {"n", "", 0}, {"s", "x", 0}, {"o", "", 0}, {"a", "", 0}}},
        {"numbers",
         R"({"a":3.0,"b":3.50,"c":0.25,"d":-2,"e":1502989503000,"f":999999999999999,"g":1e15,
             "h":123456789012345678,"i":0.0001,"j":0.00001,"k":3.14159265358979323,"l":-0.0,
             "m":1E2,"n":12345678901234567890,"o":-1.5e-7,"p":0.1})",
         true,
         {{"a", "3", 0},
          {"b", "3.5", 0},
          {"c", "0.25", 0},
          {"d", "-2", 0},
          {"e", "1502989503000", 0},
          {"f", "999999999999999", 0},
          {"g", "1E+15", 0},
          {"h", "1.23456789012346E+17", 0},
          {"i", "0.0001", 0},
          {"j", "1E-05", 0},
          {"k", "3.14159265358979", 0},
          {"l", "0", 0},
          {"m", "100", 0},
          {"n", "1.23456789012346E+19", 0},
          {"o", "-1.5E-07", 0},
          {"p", "0.1", 0}}},
        {"escapes",
         R"({"u":"\u4e2d","q":"a\"b\\c\/d","emoji":"x\ud83c\udfb5y","lone":"x\ud83cy","zero":"a\u0000b"})",
         true,
         {{"u", "中", 0}, {"q", "a\"b\\c/d", 0}, {"emoji", "x?y", 0}, {"lone", "x?y", 0}, {"zero", "a", 0}}},
        // 0x95 0x5C is one character: its second byte is no escape of the closing quote.
        {"second byte 0x5C",
         "{\"a\":\"\x95\x5C\",\"b\":\"x\x95\x5C"
         "y\"}",
         true,
         {{"a", "\x95\x5C", 0},
          {"b",
           "x\x95\x5C"
           "y",
           0}}},
        // \xB0\x5B is one character, its second byte no index bracket.
        {"GBK member names",
         "{\"歌曲\":{\"名\":\"甲\"},\"\xB0\x5B\":[7]}",
         true,
         {{"歌曲.名", "甲", 0}, {"歌曲", "", 1}, {"\xB0\x5B[0]", "7", 0}}},
        {"duplicate names", R"({"a":1,"b":2,"a":3})", true, {{"a", "3", 0}, {"", "", 2}}},
        {"names with odd characters", R"({"":{"x y":5},"k-1":{"$":"v"}})", true, {{".x y", "5", 0}, {"k-1.$", "v", 0}}},
        {"top-level scalar", "42", true, {{"", "", 0}, {"a", "", 0}}},
        {"text ends at a zero byte", std::string("{\"a\":1}\0garbage", 15), true, {{"a", "1", 0}}},
    };
    // A fresh reader per case, so no case reads what an earlier one parsed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JsonReader reader;
        InitJsonReader(reader);
        EXPECT_EQ(reader.Parse(c.reply), c.parsed);
        for (const auto& r : c.reads) {
            SCOPED_TRACE(r.path);
            EXPECT_EQ(reader.GetText(r.path), r.text);
            EXPECT_EQ(reader.Count(r.path), r.count);
        }
    }
}

TEST(JsonReader, FailedParseLeavesNothingToRead)
{
    JsonReader reader;
    InitJsonReader(reader);
    EXPECT_EQ(reader.Count(""), 0); // a new reader holds an empty object
    ASSERT_TRUE(reader.Parse(kSongs));
    EXPECT_EQ(reader.Count("result.data"), 1);
    // The truncated text drops the kSongs tree: the reads that found it before now give "" and 0.
    EXPECT_FALSE(reader.Parse(R"({"result":)"));
    EXPECT_EQ(reader.GetText("result.data[0].id"), "");
    EXPECT_EQ(reader.Count("result.data"), 0);
    EXPECT_EQ(reader.Count(""), 0);
    ASSERT_TRUE(reader.Parse("[true]"));
    EXPECT_EQ(reader.GetText("[0]"), "-1");
    reader.Free();
    EXPECT_EQ(reader.GetText("[0]"), "");
}

TEST(JsonReader, LoneLeadByteIsACharacterOfItsOwn)
{
    // 0x81 followed by a quote: the quote still closes the string.
    JsonReader reader;
    ASSERT_TRUE(reader.Parse("{\"a\":\"x\x81\",\"b\":2}"));
    // With no second byte before the quote, the lead byte reads back as "?" and the next member
    // still parses.
    EXPECT_EQ(reader.GetText("a"), "x?");
    EXPECT_EQ(reader.GetText("b"), "2");
}

TEST(JsonReader, NestingDeeperThanAnyReplyNeedsIsAParseFailure)
{
    // Even levels open an object with the member "a", odd levels an array, closed in reverse:
    // depth 3 gives {"a":[{"a":inner}]}.
    auto nested = [](int depth, const std::string& inner) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += i % 2 ? "[" : "{\"a\":";
        text += inner;
        for (int i = depth - 1; i >= 0; --i)
            text += i % 2 ? "]" : "}";
        return text;
    };
    // Brackets inside a text (after an escaped quote too) are no nesting.
    const std::string text = R"("\"[[[[{{{{")";
    JsonReader reader;
    // 256 levels parse, and brackets inside a string add no depth, not even the 100,000 of them in
    // one string below.
    ASSERT_TRUE(reader.Parse(nested(256, text)));
    // Object, array, object: the path ends at the fourth level, an array whose one element is the
    // fifth.
    EXPECT_EQ(reader.Count("a[0].a"), 1);
    ASSERT_TRUE(reader.Parse("[\"" + std::string(100000, '[') + "\"]"));
    for (int depth : {257, 100000}) {
        SCOPED_TRACE(depth);
        // Refused at 257 as at 100,000, and the reader is left empty.
        EXPECT_FALSE(reader.Parse(nested(depth, "1")));
        EXPECT_EQ(reader.Count(""), 0);
    }
}

// A reply as long as a text reply may be, made of one piece repeated inside brackets.
std::string RepliedList(const char* open, const std::function<std::string(long)>& piece, const char* close)
{
    std::string text = open;
    // Pieces are added while the text is more than 64 bytes short of TextReplyCap, so with pieces
    // shorter than that the closed reply stays within the cap.
    for (long i = 0; text.size() < static_cast<size_t>(TextReplyCap) - 64; ++i)
        text += (i ? "," : "") + piece(i);
    return text + close;
}

TEST(JsonReader, NoReplyUnderTheCapCostsMoreThan150MbToParse)
{
    struct Shape
    {
        const char* name;
        std::string reply;
    };
    const std::vector<Shape> shapes = {
        {"empty objects", RepliedList(
                              "[", [](long) { return "{}"; }, "]")},
        {"empty arrays", RepliedList(
                             "[", [](long) { return "[]"; }, "]")},
        {"digits", RepliedList(
                       "[", [](long) { return "0"; }, "]")},
        {"short texts", RepliedList(
                            "[", [](long i) { return "\"" + std::to_string(i) + "\""; }, "]")},
        {"long texts", RepliedList(
                           "[", [](long i) { return "\"" + std::string(16, 'x') + std::to_string(i) + "\""; }, "]")},
        {"members", RepliedList(
                        "{", [](long i) { return "\"" + std::to_string(i) + "\":{}"; }, "}")},
        {"one text", "[\"" + std::string(TextReplyCap - 8, 'x') + "\"]"},
    };
    const long boundMb = UnderAddressSanitizer ? 400 : 150;
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        JsonReader reader;
        malloc_trim(0); // what the last shape freed would hide this one's growth
        // The result is ignored: some shapes, the digits among them, are refused by the value cap,
        // and the bound holds for a refusal too.
        const long growth = PeakGrowthMb([&] { reader.Parse(shape.reply); });
        EXPECT_LT(growth, boundMb);
    }
}

// Every value counts toward the cap, not only the arrays and objects: half a million values
// parse and one more does not, in a flat list of numbers and in an object's members alike (a
// member is its name and its value). A reply of 4 MiB of numbers, two million values, is
// refused before any of it is built.
TEST(JsonReader, TheValueCapCountsEveryValue)
{
    const auto numbers = [](long n) {
        std::string text = "[0";
        for (long i = 1; i < n; ++i)
            text += ",0";
        return text + "]";
    };
    // At two values a member, 250,000 members are 500,000 values, the same as the numbers case.
    const auto members = [](long n) {
        std::string text = "{";
        for (long i = 0; i < n; ++i)
            text += (i ? ",\"" : "\"") + std::to_string(i) + "\":0";
        return text + "}";
    };
    const struct
    {
        const char* name;
        std::string reply;
        int count; // 0: refused
    } cases[] = {
        {"500,000 numbers", numbers(500000), 500000},
        {"500,001 numbers", numbers(500001), 0},
        {"250,000 members", members(250000), 250000},
        {"250,001 members", members(250001), 0},
    };
    // One reader for all cases, so each refusal also shows it clears the tree the case before
    // built.
    JsonReader reader;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(reader.Parse(c.reply), c.count > 0);
        EXPECT_EQ(reader.Count(""), c.count);
    }
    const std::string flat = RepliedList(
        "[", [](long) { return "0"; }, "]");
    // At two bytes a number, this is over two million values, four times the cap.
    ASSERT_GT(flat.size(), 4000000u);
    malloc_trim(0);
    bool parsed = true;
    const long growth = PeakGrowthMb([&] { parsed = reader.Parse(flat); });
    EXPECT_FALSE(parsed) << "two million numbers were parsed";
    // The reply's text and its copy; a built list of two million values takes over 32 MB.
    EXPECT_LT(growth, UnderAddressSanitizer ? 64 : 24) << "MB";
}

// Each record is an object of six members, one of them an object of three: 19 values by the value
// cap's counting, some 95,000 for the page, far under 500,000.
TEST(JsonReader, AListPageFarLargerThanAnyRealOneStillParses)
{
    const std::string song = R"({"id":"12345678","name":"evening","user":{"id":"42","name":"someone","avatar":)"
                             R"("http://127.0.0.1/a.jpg"},"source":"http://127.0.0.1/s.mp3","like":0,"pic":"p"})";
    std::string reply = R"({"state":"success","result":{"data":[)";
    for (int i = 0; i < 5000; ++i)
        reply += (i ? "," : "") + song;
    reply += "]}}";
    JsonReader reader;
    ASSERT_TRUE(reader.Parse(reply));
    EXPECT_EQ(reader.Count("result.data"), 5000);
    EXPECT_EQ(reader.GetText("result.data[4999].user.name"), "someone");
}

/*
 * Checks how a Unix time number becomes a DateTime, how a DateTime is formatted by a style and a
 * form, and how it is formatted by locale pictures. Each test runs a table of cases through one
 * call per row, and SCOPED_TRACE names the row that fails.
 */
#include "common/DateTime.h"

#include <gtest/gtest.h>

TEST(DateTime, UnixTimeIsReadInUtcPlus8)
{
    struct Case
    {
        std::int64_t number;
        // The rows show that local adds eight hours to UTC, so 0 gives 08:00 and -1 gives 07:59:59
        // of the same first day. They also show that inSeconds false reads the number as
        // milliseconds: 1502989503 ms is 1502989 s, which is 17 days 9:29:49 after the epoch and
        // reads as 1970-01-18 17:29:49 once the eight hours are added.
        bool inSeconds, local;
        DateTime expected;
    };
    // A number above 9999999999 is first cut to seconds, and any millisecond rest is dropped, so
    // the two rows ending in 000 and 999 give the same time. With inSeconds false that cut happens
    // before the milliseconds reading, so 1502989503000 also lands on 1970-01-18. Exactly ten
    // nines is still seconds, giving the year 2286 in UTC.
    const Case cases[] = {
        {0, true, true, {1970, 1, 1, 8, 0, 0}},
        {0, true, false, {1970, 1, 1, 0, 0, 0}},
        {1502989503, true, true, {2017, 8, 18, 1, 5, 3}},
        {1502989503000, true, true, {2017, 8, 18, 1, 5, 3}}, // above ten nines: milliseconds
        {1502989503999, true, true, {2017, 8, 18, 1, 5, 3}},
        {1502989503, true, false, {2017, 8, 17, 17, 5, 3}},
        {1502989503, false, true, {1970, 1, 18, 17, 29, 49}},
        {1502989503000, false, true, {1970, 1, 18, 17, 29, 49}},
        {9999999999, true, false, {2286, 11, 20, 17, 46, 39}},
        {951782400, true, true, {2000, 2, 29, 8, 0, 0}},
        {-1, true, true, {1970, 1, 1, 7, 59, 59}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(UnixTimeToDateTime(c.number, c.inSeconds, c.local), c.expected);
    }
}

// The morning rows show that style chooses the separators: 0 uses Chinese unit characters, 1 uses
// dashes and colons, 2 uses slashes in both halves, and 3 uses none. Form chooses the fields: 0
// all of them, 1 the date, 2 month and day, 3 the time, 4 hour and minute, 5 minute and second. A
// month of 13, 29 February in a common year and a two-digit year all give empty text.
TEST(DateTime, FormatsByStyleAndForm)
{
    const DateTime morning{2017, 8, 18, 9, 5, 3};
    const DateTime evening{2017, 12, 1, 21, 40, 0};
    struct Case
    {
        DateTime t;
        int style, form;
        std::string text;
    };
    const Case cases[] = {
        {morning, 1, 0, "2017-08-18 09:05:03"},
        {morning, 3, 0, "20170818090503"},
        {morning, 0, 1, "2017年08月18日"},
        {morning, 0, 0, "2017年08月18日 09时05分03秒"},
        {morning, 2, 0, "2017/08/18 09/05/03"},
        {morning, 2, 2, "08/18"},
        {morning, 0, 2, "08月18日"},
        {morning, 1, 3, "09:05:03"},
        {morning, 0, 4, "09时05分"},
        {morning, 1, 5, "05:03"},
        {morning, 3, 5, "0503"},
        {evening, 1, 0, "2017-12-01 21:40:00"},         // the 24-hour clock
        {morning, 7, 9, "2017年08月18日 09时05分03秒"}, // out of range: style 0, form 0
        {morning, -1, 1, "2017年08月18日"},
        {{2017, 13, 1, 0, 0, 0}, 1, 0, ""},
        {{2017, 2, 29, 0, 0, 0}, 1, 0, ""},
        {{99, 1, 1, 0, 0, 0}, 1, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FormatDateTime(c.t, c.style, c.form), c.text);
    }
    EXPECT_TRUE(Uses24HourClock());
    // Without a DateTime a full style-1, form-0 text still comes back, 19 characters long like
    // "2017-08-18 09:05:03".
    EXPECT_EQ(FormatDateTime(std::nullopt, 1, 0).size(), 19u);
}

// FormatDateTimeLocale takes a date picture and a time picture. The time picture's h reads 21 as
// 9, and single letters are not zero-padded. Characters the pictures don't code, such as the date
// picture's trailing space, are copied as they stand.
TEST(DateTime, LocalePictures)
{
    const DateTime evening{2017, 12, 1, 21, 40, 5};
    EXPECT_EQ(FormatDateTimeLocale(evening, "d/M/yy ", "h:m:s"), "1/12/17 9:40:5");
    EXPECT_EQ(FormatDateTimeLocale(evening, "", "hh:mm"), "09:40");       // the 12-hour clock, no mark
    EXPECT_EQ(FormatDateTimeLocale(evening, "MM", "HH:mm"), "21:40");     // a part under three bytes: nothing
    EXPECT_EQ(FormatDateTimeLocale(evening, "yyyy-hh", "yy"), "2017-hh"); // the other part's codes are copied
}

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A calendar date with a time of day to the second, without a time zone.
struct DateTime
{
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    bool operator==(const DateTime&) const = default;
};

// The date-time of a Unix time: numbers above 9999999999 count as milliseconds; the base
// is 1970-01-01 08:00:00 (UTC+8) when local, 00:00:00 otherwise; !inSeconds divides by 1000.
DateTime UnixTimeToDateTime(std::int64_t number, bool inSeconds = true, bool local = true);

// The date-time as text by style (0 Chinese, 1 "-" and ":", 2 "/", 3 digits only) and
// form (0 date and time, 1 date, 2 month and day, 3 time, 4 hour and minute, 5 minute
// and second); no date-time: now, local time.
std::string FormatDateTime(std::optional<DateTime> dateTime = std::nullopt, int style = 0, int form = 0);

// Whether times are written on the 24-hour clock (always, on this platform).
bool Uses24HourClock();

// The date part rendered by datePicture (yyyy, MM, dd) followed by the time part by
// timePicture (hh, HH, mm, ss); a part shorter than three bytes gives nothing, an invalid
// date-time "".
std::string FormatDateTimeLocale(const DateTime& dateTime, std::string_view datePicture, std::string_view timePicture);

// The current local date-time.
DateTime CurrentDateTime();

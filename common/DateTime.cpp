/*
 * Turns Unix times into calendar date-times and renders date-times as text from per-style
 * pictures. UnixTimeToDateTime splits the seconds into whole days and a time of day, and converts
 * the days with CivilFromDays. FormatDateTime picks the pictures by style and form and hands them
 * to FormatDateTimeLocale. That function checks the range and renders each part with
 * RenderPicture.
 */
#include "common/DateTime.h"

#include <ctime>

#include "common/TextUtils.h"

namespace {

// The five pictures one style offers; the full date picture ends in a space where the style puts
// one between date and time.
struct Pictures
{
    const char* date;
    const char* time;
    const char* monthDay;
    const char* hourMinute;
    const char* minuteSecond;
};

const Pictures kPictures[4] = {
    {"yyyy年MM月dd日 ", "hh时mm分ss秒", "MM月dd日", "hh时mm分", "mm分ss秒"},
    {"yyyy-MM-dd ", "hh:mm:ss", "MM-dd", "hh:mm", "mm:ss"},
    {"yyyy/MM/dd ", "hh/mm/ss", "MM/dd", "hh/mm", "mm/ss"},
    {"yyyyMMdd", "hhmmss", "MMdd", "hhmm", "mmss"},
};

// Days since 1970-01-01 to the civil date (proleptic Gregorian calendar).
void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d)
{
    // Counts from 0000-03-01 instead, so the leap day ends each counted year; 719468 days lie
    // between it and 1970-01-01, and each 400-year era holds 146097 days. The subtraction makes
    // the division round down for days before the era.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    // Worked for day 0: z 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, so day 1, month 1
    // and year 369 + 1600 + 1 = 1970.
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2);
}

bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// The range the platform's date forms can hold: years 100 to 9999.
bool IsValid(const DateTime& t)
{
    static const int monthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (t.year < 100 || t.year > 9999 || t.month < 1 || t.month > 12)
        return false;
    int days = monthDays[t.month - 1] + (t.month == 2 && IsLeapYear(t.year) ? 1 : 0);
    return t.day >= 1 && t.day <= days && t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
           t.second >= 0 && t.second < 60;
}

void AppendNumber(std::string& out, int value, int width)
{
    std::string digits = std::to_string(value);
    if (digits.size() < static_cast<size_t>(width))
        out.append(width - digits.size(), '0');
    out += digits;
}

// Renders a date picture (y, M, d) or a time picture (h, H, m, s); a run of one letter
// gives the number as it is, a longer run two digits ("yyyy" and longer: four).
std::string RenderPicture(std::string_view picture, const DateTime& t, bool timeCodes)
{
    std::string out;
    for (size_t i = 0; i < picture.size();) {
        unsigned char c = static_cast<unsigned char>(picture[i]);
        // A byte from 0x81 to 0xFE starts a two-byte character that is copied whole, so its second
        // byte is never read as a picture letter.
        if (c >= 0x81 && c <= 0xFE && i + 1 < picture.size()) {
            out.append(picture.substr(i, 2));
            i += 2;
            continue;
        }
        size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == picture[i])
            ++run;
        int width = run > 1 ? 2 : 1;
        int value = -1;
        if (!timeCodes) {
            switch (c) {
            case 'y':
                // For 2024-03-05, "yy" gives 24 and "yyyy" gives 2024; "MM" gives 03 and "M" gives
                // 3.
                value = run > 2 ? t.year : t.year % 100;
                width = run > 2 ? 4 : width;
                break;
            case 'M': value = t.month; break;
            case 'd': value = t.day; break;
            }
        } else {
            switch (c) {
            // The 12-hour hour maps 0 and 12 to 12; hour 13 gives 1.
            case 'h': value = t.hour % 12 == 0 ? 12 : t.hour % 12; break;
            case 'H': value = t.hour; break;
            case 'm': value = t.minute; break;
            case 's': value = t.second; break;
            }
        }
        // Other characters, and letters that belong to the other kind of picture, are copied one
        // at a time.
        if (value < 0) {
            out += picture[i];
            i += 1;
            continue;
        }
        AppendNumber(out, value, width);
        i += run;
    }
    return out;
}

// A rendered part as the platform's 50-character buffer holds it: nothing when shorter
// than three bytes or too long for the buffer.
std::string FittedPart(std::string part)
{
    return part.size() < 3 || part.size() >= 50 ? std::string() : part;
}

} // namespace

DateTime UnixTimeToDateTime(std::int64_t number, bool inSeconds, bool local)
{
    // 1700000000000 ms becomes 1700000000 s here; with !inSeconds it is divided once more.
    if (number > 9999999999LL)
        number /= 1000;
    if (!inSeconds)
        number /= 1000;
    const std::int64_t total = number + (local ? 8 * 3600 : 0);
    std::int64_t days = total / 86400;
    std::int64_t seconds = total % 86400;
    // Division truncates toward zero, so a time before the base gives negative seconds; total -1
    // becomes day -1 at 86399 s, that is 1969-12-31 23:59:59.
    if (seconds < 0) {
        seconds += 86400;
        days -= 1;
    }
    std::int64_t year = 0;
    DateTime t;
    CivilFromDays(days, year, t.month, t.day);
    // Years beyond an int's range cannot be formatted anyway; keep them invalid.
    t.year = year > 1000000 ? 1000000 : year < -1000000 ? -1000000 : static_cast<int>(year);
    t.hour = static_cast<int>(seconds / 3600);
    t.minute = static_cast<int>(seconds / 60 % 60);
    t.second = static_cast<int>(seconds % 60);
    return t;
}

std::string FormatDateTime(std::optional<DateTime> dateTime, int style, int form)
{
    const DateTime t = dateTime ? *dateTime : CurrentDateTime();
    // A style or form out of range falls back to 0.
    const Pictures& p = kPictures[style >= 0 && style <= 3 ? style : 0];
    std::string datePart;
    std::string timePart;
    switch (form >= 0 && form <= 5 ? form : 0) {
    case 0:
        datePart = p.date;
        timePart = p.time;
        break;
    case 1: datePart = TrimText(p.date); break;
    case 2: datePart = p.monthDay; break;
    case 3: timePart = p.time; break;
    case 4: timePart = p.hourMinute; break;
    case 5: timePart = p.minuteSecond; break;
    }
    // Always true, so every "hh" becomes "HH" and times come out on the 24-hour clock.
    if (Uses24HourClock())
        timePart = ReplaceText(timePart, "hh", "HH");
    return FormatDateTimeLocale(t, datePart, timePart);
}

bool Uses24HourClock()
{
    return true;
}

std::string FormatDateTimeLocale(const DateTime& dateTime, std::string_view datePicture, std::string_view timePicture)
{
    if (!IsValid(dateTime))
        return {};
    // Style 3 has no space, so form 0 gives text such as "20240305143000".
    return FittedPart(RenderPicture(BytesToText(datePicture), dateTime, false)) +
           FittedPart(RenderPicture(BytesToText(timePicture), dateTime, true));
}

DateTime CurrentDateTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // Uses the process's time zone, whereas UnixTimeToDateTime adds a fixed eight hours.
    localtime_r(&now, &local);
    return DateTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

/*
 * Checks the date-time conversions. Civil fields encode to a day count whose whole part counts
 * days from 30 December 1899 and whose fraction is the time of day, and they decode back with
 * rounding to the millisecond. The same values go through the stored text form (M/d/yyyy with a
 * 12-hour clock, and the date alone at midnight), the ISO UTC form, and locale patterns built from
 * tokens such as M, d, yyyy, h, HH, mm, ss and AP. Calendar helpers, strict and loose parsers, and
 * pattern rewriting for four-digit years and zone-free times are checked against fixed cases.
 */
#include "common/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>

namespace kilvar {
namespace {

// One row of the shared table. Each row must encode to value, decode back to the same fields,
// format to text, and parse from text back to the same value.
struct StoredCase {
    CivilDateTime civil;
    double value;
    const char* text;
};

// Values are the day counts Windows programs store for the same dates.
const StoredCase storedCases[] = {
    {{1899, 12, 30, 0, 0, 0, 0}, 0.0, "12/30/1899"},
    {{1899, 12, 30, 12, 0, 0, 0}, 0.5, "12/30/1899 12:00:00 PM"},
    {{1900, 1, 1, 0, 0, 0, 0}, 2.0, "1/1/1900"},
    {{2013, 3, 4, 8, 15, 2, 0}, 41337.0 + (8 * 3600 + 15 * 60 + 2) / 86400.0, "3/4/2013 8:15:02 AM"},
    {{2013, 3, 4, 0, 0, 0, 0}, 41337.0, "3/4/2013"},
    {{2013, 3, 4, 0, 0, 1, 0}, 41337.0 + 1 / 86400.0, "3/4/2013 12:00:01 AM"},
    {{2013, 3, 4, 12, 0, 0, 0}, 41337.5, "3/4/2013 12:00:00 PM"},
    {{2013, 3, 4, 12, 59, 59, 0}, 41337.0 + (12 * 3600 + 59 * 60 + 59) / 86400.0, "3/4/2013 12:59:59 PM"},
    {{2013, 3, 4, 23, 59, 59, 0}, 41337.0 + 86399 / 86400.0, "3/4/2013 11:59:59 PM"},
    {{2012, 2, 29, 13, 5, 0, 0}, 40968.0 + (13 * 3600 + 5 * 60) / 86400.0, "2/29/2012 1:05:00 PM"},
    {{2000, 2, 29, 0, 0, 0, 0}, 36585.0, "2/29/2000"},
    {{2015, 12, 31, 23, 0, 0, 0}, 42369.0 + 23 / 24.0, "12/31/2015 11:00:00 PM"},
    // Before day 0 the time of day is kept as an absolute fraction.
    {{1899, 12, 29, 6, 0, 0, 0}, -1.25, "12/29/1899 6:00:00 AM"},
    {{1899, 12, 29, 18, 0, 0, 0}, -1.75, "12/29/1899 6:00:00 PM"},
    {{1800, 1, 1, 0, 0, 0, 0}, -36522.0, "1/1/1800"},
    {{1, 1, 1, 0, 0, 0, 0}, -693593.0, "1/1/0001"},
    {{9999, 12, 31, 0, 0, 0, 0}, 2958465.0, "12/31/9999"},
};

TEST(DateTime, EncodesDecodesAndFormatsTheStoredForm)
{
    for (const StoredCase& c : storedCases) {
        SCOPED_TRACE(c.text);
        const auto encoded = encodeDateTime(c.civil);
        ASSERT_TRUE(encoded);
        // The tolerance is 1e-9 days, about 86 microseconds, because the fractions are built from
        // sums of doubles.
        EXPECT_NEAR(*encoded, c.value, 1e-9);

        const CivilDateTime decoded = decodeDateTime(*encoded);
        EXPECT_EQ(decoded.year, c.civil.year);
        EXPECT_EQ(decoded.month, c.civil.month);
        EXPECT_EQ(decoded.day, c.civil.day);
        EXPECT_EQ(decoded.hour, c.civil.hour);
        EXPECT_EQ(decoded.minute, c.civil.minute);
        EXPECT_EQ(decoded.second, c.civil.second);
        // Every table time is a whole second, so decoding must leave no milliseconds over.
        EXPECT_EQ(decoded.millisecond, 0);

        EXPECT_EQ(formatStoredDateTime(*encoded), c.text);
        const auto parsed = parseStoredDateTime(c.text);
        ASSERT_TRUE(parsed);
        // The comparison is exact: parsing the formatted text must land on the very double that
        // encoding produced, not merely a nearby one.
        EXPECT_EQ(*parsed, *encoded);
    }
}

// Fields are checked both singly and against the calendar. 1900 is not a leap year because it
// divides by 100 but not by 400, April has 30 days, hours stop at 23, minutes and seconds at 59,
// milliseconds at 999, and years run from 1 to 9999.
TEST(DateTime, RejectsFieldsOutOfRange)
{
    EXPECT_FALSE(encodeDateTime(2013, 2, 29));
    EXPECT_FALSE(encodeDateTime(1900, 2, 29));
    EXPECT_FALSE(encodeDateTime(2013, 13, 1));
    EXPECT_FALSE(encodeDateTime(2013, 0, 1));
    EXPECT_FALSE(encodeDateTime(2013, 4, 31));
    EXPECT_FALSE(encodeDateTime(2013, 1, 1, 24));
    EXPECT_FALSE(encodeDateTime(2013, 1, 1, 0, 60));
    EXPECT_FALSE(encodeDateTime(2013, 1, 1, 0, 0, 60));
    EXPECT_FALSE(encodeDateTime(2013, 1, 1, 0, 0, 0, 1000));
    EXPECT_FALSE(encodeDateTime(0, 1, 1));
    EXPECT_FALSE(encodeDateTime(10000, 1, 1));
}

TEST(DateTime, DecodeRoundsToTheMillisecond)
{
    const double oneSecond = 1.0 / 86400;
    // A value a hair below a whole second, as sums of doubles give, decodes to that second.
    const double value = *encodeDateTime(2013, 3, 4, 23, 59, 59) + oneSecond - 1e-11;
    // One second minus 1e-11 days past 23:59:59 falls about 0.86 microseconds short of midnight.
    // Rounding to the millisecond carries through the seconds, minutes and hours into 5 March.
    const CivilDateTime next = decodeDateTime(value);
    EXPECT_EQ(next.day, 5);
    EXPECT_EQ(next.hour, 0);
    EXPECT_EQ(next.second, 0);
    // Once the value rounds to midnight, the stored text drops the time of day.
    EXPECT_EQ(formatStoredDateTime(value), "3/5/2013");

    // Milliseconds come back in their own field rather than being folded into the seconds.
    const CivilDateTime withMs = decodeDateTime(*encodeDateTime(2013, 3, 4, 1, 2, 3, 456));
    EXPECT_EQ(withMs.second, 3);
    EXPECT_EQ(withMs.millisecond, 456);
}

TEST(DateTime, IsoUtcForMapFiles)
{
    const double oneSecond = 1.0 / 86400;
    // Unlike the stored form, ISO text keeps the time at midnight and pads the year to four
    // digits. It adds a three-digit millisecond part only when that part is nonzero.
    const std::pair<DateTime, const char*> cases[] = {
        {*encodeDateTime(2013, 3, 15, 16, 5, 0), "2013-03-15T16:05:00Z"},
        {*encodeDateTime(2013, 12, 31, 23, 59, 59, 250), "2013-12-31T23:59:59.250Z"},
        {*encodeDateTime(2013, 3, 4), "2013-03-04T00:00:00Z"},  // midnight keeps its time
        {*encodeDateTime(2013, 3, 4, 23, 59, 59) + oneSecond - 1e-11, "2013-03-05T00:00:00Z"},
        {*encodeDateTime(812, 7, 9, 1, 2, 3), "0812-07-09T01:02:03Z"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(formatIsoUtc(value), text);
}

TEST(DateTime, EveryWholeSecondOfADayRoundTripsThroughText)
{
    const double day = *encodeDateTime(2013, 6, 30);
    // A step of 7 seconds gives about 12,343 times across the day, reaching both halves of the
    // 12-hour clock, without trying all 86,400.
    for (int second = 0; second < 86400; second += 7) {
        const double value = day + second / 86400.0;
        const auto back = parseStoredDateTime(formatStoredDateTime(value));
        ASSERT_TRUE(back) << second;
        // Comparing the decoded second catches text that parses to a nearby value on the wrong
        // second.
        EXPECT_EQ(decodeDateTime(*back).second, decodeDateTime(value).second);
        EXPECT_NEAR(*back, value, 1e-9) << second;
    }
}

TEST(DateTime, ParsesTwentyFourHourTimesAndLooseForms)
{
    const double expected = *encodeDateTime(2013, 3, 4, 17, 5, 0);
    // With no AM/PM the hour is read on a 24-hour clock. Seconds are optional, fields may be
    // zero-padded, the day-period marker may be lower case or attached, and surrounding spaces are
    // allowed; every form must reach exactly 17:05:00.
    EXPECT_EQ(parseStoredDateTime("3/4/2013 17:05:00"), expected);
    EXPECT_EQ(parseStoredDateTime("3/4/2013 17:05"), expected);
    EXPECT_EQ(parseStoredDateTime("03/04/2013 5:05:00 pm"), expected);
    EXPECT_EQ(parseStoredDateTime("3/4/2013 5:05:00PM"), expected);
    EXPECT_EQ(parseStoredDateTime(" 3/4/2013 5:05:00 PM "), expected);
    // 12 AM is midnight, and so is hour 0 on a 24-hour clock.
    EXPECT_EQ(parseStoredDateTime("3/4/2013 12:00:00 AM"), *encodeDateTime(2013, 3, 4));
    EXPECT_EQ(parseStoredDateTime("3/4/2013 0:00:00"), *encodeDateTime(2013, 3, 4));
}

TEST(DateTime, ParseRejectsGarbage)
{
    // These are rejected: two-digit years, dashes, impossible dates, hours past 23, hour 0 or
    // hours above 12 paired with AM/PM, unknown markers, a lone hour, minutes past 59, and
    // anything after the date or time, including extra digits or a fourth time field.
    for (const char* text :
         {"", " ", "garbage", "3/4", "3/4/13", "3-4-2013", "13/1/2013", "2/30/2013", "3/4/2013 25:00:00",
          "3/4/2013 13:00:00 PM", "3/4/2013 0:00:00 AM", "3/4/2013 8:15:02 XM", "3/4/2013 8", "3/4/2013 8:61",
          "3/4/2013x", "3/4/20131", "3/4/2013 8:15:02 AM junk", "3/4/2013 8:15:02:01"}) {
        EXPECT_FALSE(parseStoredDateTime(text)) << '"' << text << '"';
    }
}

TEST(DateTime, CalendarHelpers)
{
    // dayOfWeek numbers Monday as 0 through Sunday as 6. 10 March 2013 is six days after Monday 4
    // March, and its late hour does not push it into the next week.
    EXPECT_EQ(dayOfWeek(*encodeDateTime(2013, 3, 4)), 0);  // a Monday
    EXPECT_EQ(dayOfWeek(*encodeDateTime(2013, 3, 10, 23, 59)), 6);
    EXPECT_EQ(dayOfWeek(0), 5);  // 30 December 1899 was a Saturday
    // -1.25 falls on 29 December 1899, the Friday before day 0, so the whole part picks the day
    // for negative values too.
    EXPECT_EQ(dayOfWeek(-1.25), 4);

    EXPECT_EQ(dateOf(41337.75), 41337.0);
    // dateOf drops the fraction toward zero, giving -1 and not the floor -2. Before day 0 the
    // fraction is the time of day, not a negative offset.
    EXPECT_EQ(dateOf(-1.25), -1.0);

    // toLocalTime shifts by the offset hours taken as a fraction of a day, so -8 hours is -8/24
    // days.
    EXPECT_DOUBLE_EQ(toLocalTime(41337.5, -8), 41337.5 - 8.0 / 24);

    // daysBetween counts whole days elapsed, whichever argument comes first, so 2.75 days counts
    // as 2.
    EXPECT_EQ(daysBetween(41337.5, 41340.25), 2);
    EXPECT_EQ(daysBetween(41340.25, 41337.5), 2);
    EXPECT_EQ(daysBetween(41337.0, 41337.0 + 1 - 1e-12), 1);  // a hair short of a day is a day
    // -1.25 is 29 December 6:00, 18 hours before day 0.
    EXPECT_EQ(daysBetween(-1.25, 0.5), 1);
    // From -1.25 to 0.0 is only 18 hours, so the result is 0 even though the numeric difference is
    // 1.25. daysBetween measures real elapsed time, and -1.25 to 0.5 spans 30 hours, hence 1.
    EXPECT_EQ(daysBetween(-1.25, 0.0), 0);
}

TEST(DateTime, ReadsDaysAsScriptsWriteThem)
{
    // parseIsoDate needs exactly four, two and two digits joined by dashes, with no surrounding
    // spaces, and the date must exist in the calendar.
    EXPECT_EQ(parseIsoDate("2013-01-31"), encodeDateTime(2013, 1, 31));
    EXPECT_EQ(parseIsoDate("2012-02-29"), encodeDateTime(2012, 2, 29));
    for (const char* text :
         {"2013-02-29", "2013-1-31", "2013-01-31 ", "13-01-31", "2013/01/31", "", "2013-13-01"})
        EXPECT_FALSE(parseIsoDate(text).has_value()) << text;
}

TEST(DateTime, ValuesOutsideTheCalendarDoNotCrash)
{
    // NaN, the infinities, and counts past 31 December 9999 (2958465) or before 1 January 0001
    // (-693593) all decode to the year 1899 and still format to some text.
    for (const double value : {double(NAN), double(INFINITY), -double(INFINITY), 1e300, -1e300, 3e6, -7e5}) {
        const CivilDateTime civil = decodeDateTime(value);
        EXPECT_EQ(civil.year, 1899);
        EXPECT_FALSE(formatStoredDateTime(value).empty());
    }
}

struct LocalCase {
    const char* name;
    const char* date;
    const char* time;
    CivilDateTime civil;
    const char* text;
};

// Single pattern letters print unpadded and doubled ones pad to two digits. MMM and MMMM give
// short and full month names, dddd the weekday, and AP or ap a day-period marker in that case.
// Text in single quotes is literal, two quotes print one quote, and midnight prints the date
// alone.
const LocalCase localCases[] = {
    {"EnUsMorning", "M/d/yyyy", "h:mm:ss AP", {2013, 3, 15, 8, 5, 0, 0}, "3/15/2013 8:05:00 AM"},
    {"EnUsNoon", "M/d/yyyy", "h:mm:ss AP", {2013, 3, 15, 12, 0, 1, 0}, "3/15/2013 12:00:01 PM"},
    {"EnUsAfterMidnight", "M/d/yyyy", "h:mm:ss AP", {2013, 3, 15, 0, 30, 0, 0}, "3/15/2013 12:30:00 AM"},
    {"MidnightIsTheDateAlone", "M/d/yyyy", "h:mm:ss AP", {2013, 3, 15, 0, 0, 0, 0}, "3/15/2013"},
    {"German", "dd.MM.yyyy", "HH:mm:ss", {2013, 3, 5, 17, 4, 9, 0}, "05.03.2013 17:04:09"},
    {"MonthName", "d MMM yyyy", "HH:mm:ss", {2013, 2, 5, 17, 0, 0, 0}, "5 Feb 2013 17:00:00"},
    {"DayAndMonthNames",
     "dddd d MMMM yyyy",
     "H:mm:ss",
     {2013, 3, 4, 9, 0, 0, 0},
     "Monday 4 March 2013 9:00:00"},
    {"QuotedText",
     "d.MM.yyyy 'y'.",
     "'Klock' H.mm:ss",
     {2013, 3, 5, 8, 5, 0, 0},
     "5.03.2013 y. Klock 8.05:00"},
    {"EscapedQuote", "yyyy-MM-dd", "H'h'mm''ss", {2013, 3, 5, 8, 5, 7, 0}, "2013-03-05 8h05'07"},
    {"LowerCaseDayPeriodFirst", "yyyy/M/d", "ap h:mm:ss", {2013, 3, 5, 20, 5, 7, 0}, "2013/3/5 pm 8:05:07"},
    {"TwoDigitYearKeptWhenAsked", "yy-MM-dd", "HH:mm:ss", {2013, 3, 5, 1, 0, 0, 0}, "13-03-05 01:00:00"},
};

class LocalDateTimeText : public ::testing::TestWithParam<LocalCase> {};

TEST_P(LocalDateTimeText, FollowsThePatterns)
{
    const LocalCase& c = GetParam();
    LocalDateTimeFormat format;
    format.date = c.date;
    format.time = c.time;
    // The pattern is applied to an encoded value, so the time must survive encoding and decoding
    // before it is formatted.
    EXPECT_EQ(formatLocalDateTime(*encodeDateTime(c.civil), format), c.text);
}

INSTANTIATE_TEST_SUITE_P(Patterns, LocalDateTimeText, ::testing::ValuesIn(localCases),
                         [](const ::testing::TestParamInfo<LocalCase>& info) {
                             // Each case name becomes the test name, so names must be unique and
                             // use only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

TEST(LocalDateTime, DefaultsAreEnUsAndTheDateStandsAlone)
{
    const DateTime value = *encodeDateTime(2013, 3, 10, 23, 59, 59);
    // A default-constructed format gives M/d/yyyy with h:mm:ss AP, and formatLocalDate prints only
    // the date part.
    EXPECT_EQ(formatLocalDateTime(value, {}), "3/10/2013 11:59:59 PM");
    EXPECT_EQ(formatLocalDate(value, {}), "3/10/2013");
}

TEST(LocalDateTime, ShortDatesGetFourDigitYears)
{
    // withFourDigitYear widens a bare yy to yyyy, leaves yyyy alone and skips quoted text. A
    // doubled quote is a literal quote, so the yy after it is still a pattern token and is
    // widened.
    const std::pair<const char*, const char*> cases[] = {
        {"M/d/yy", "M/d/yyyy"},
        {"dd.MM.yy", "dd.MM.yyyy"},
        {"yy/MM/dd", "yyyy/MM/dd"},
        {"yyyy-MM-dd", "yyyy-MM-dd"},
        {"d. M. yy.", "d. M. yyyy."},
        {"'yy' d/M/yy", "'yy' d/M/yyyy"},
        {"d.MM.yy 'g'.", "d.MM.yyyy 'g'."},
        {"dd/MM ''yy", "dd/MM ''yyyy"},
    };
    for (const auto& [pattern, widened] : cases)
        EXPECT_EQ(withFourDigitYear(pattern), widened) << pattern;
}

TEST(LocalDateTime, TimesLoseTheirZone)
{
    // withoutTimeZone removes the t token together with the space, comma or brackets around it, at
    // either end of the pattern, and leaves quoted words such as 'min' untouched.
    const std::pair<const char*, const char*> cases[] = {
        {"h:mm:ss AP t", "h:mm:ss AP"},
        {"HH:mm:ss t", "HH:mm:ss"},
        {"h:mm:ss AP, t", "h:mm:ss AP"},
        {"'Klock' H.mm:ss (t)", "'Klock' H.mm:ss"},
        {"APh:mm:ss [t]", "APh:mm:ss"},
        {"t HH:mm:ss", "HH:mm:ss"},
        {"'kl'. HH:mm:ss t", "'kl'. HH:mm:ss"},
        {"H 'h' mm 'min' ss 's' t", "H 'h' mm 'min' ss 's'"},
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const auto& [pattern, kept] : cases)
        EXPECT_EQ(withoutTimeZone(pattern), kept) << pattern;
}

}  // namespace
}  // namespace kilvar

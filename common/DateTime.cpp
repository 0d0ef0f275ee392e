/*
 * Holds date-times as doubles that count days from 30 December 1899: the whole part is the day and
 * the fraction is the time of day. The functions convert these values to and from calendar fields,
 * stored text, ISO text and locale patterns. The readers of a value go through stampOf, which
 * rejects anything outside years 1 to 9999 and splits the rest into whole days and milliseconds.
 * encodeDateTime checks the fields with formsDateTime before it builds a value. The parsers share
 * Scanner, and the pattern functions share walkPattern, so that formatting a pattern and rewriting
 * it split it alike.
 */
#include "common/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace kilvar {

namespace {

constexpr std::int64_t msPerDay = 86'400'000;
// Day counts of 1 January 0001 and 1 January 10000, the range a value may take.
constexpr std::int64_t firstDay = -693'593;
// A value is valid only while firstDay - 1 < value < endDay, which is exactly what stampOf tests.
constexpr std::int64_t endDay = 2'958'466;

// Days since 1 January 1970 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // Counting years from March puts 29 February at the end of its year, so the day-of-year
    // formula needs no leap test; era is the 400-year cycle of 146,097 days, floored for negative
    // years. Traced for 1 January 1970: year becomes 1969, era 4, yearOfEra 369, dayOfYear 306,
    // dayOfEra 135,080, and 4 × 146,097 + 135,080 − 719,468 gives 0.
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // The expression (153 × m + 2) / 5 counts the days of the months before month m, counting from
    // March: m = 1 (April) gives 31.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + static_cast<std::int64_t>(dayOfEra) - 719'468;
}

void civilFromDays(std::int64_t days, CivilDateTime& civil)
{
    // This reverses daysFromCivil and sets only the date fields. Traced for 0: days becomes
    // 719,468, era 4, dayOfEra 135,080, yearOfEra 369, dayOfYear 306 and mp 10. That gives month
    // 1, day 1 and year 369 + 1,600 + 1 = 1970.
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146'097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * mp + 2) / 5 + 1;
    const unsigned month = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the March-based year before, hence the added 1.
    civil.year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2));
    civil.month = static_cast<int>(month);
    civil.day = static_cast<int>(day);
}

constexpr std::int64_t epochOffset = 25'569;  // 1 January 1970 is day 25569

bool isLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, because it indexes the table; formsDateTime checks this before
    // calling here.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// A value split the way it is stored: whole days counted toward zero and the time of day as an
// absolute fraction (-1.25 is 29 December 1899, 6:00), rounded to the millisecond.
struct Stamp {
    std::int64_t days = 0;
    std::int64_t timeMs = 0;
};

std::optional<Stamp> stampOf(DateTime value)
{
    // The bounds reject NaN, infinities and every value outside years 1 to 9999, which keeps the
    // millisecond count below well inside 64 bits.
    if (!std::isfinite(value) || value <= static_cast<double>(firstDay - 1) ||
        value >= static_cast<double>(endDay))
        return std::nullopt;
    // Rounding to whole milliseconds before the split puts 0.99999999999 at the next midnight, not
    // at 23:59:59.999. Division truncates toward zero and the time takes the absolute remainder:
    // -1.25 gives ms -108,000,000, days -1 and timeMs 21,600,000, which is 6:00. A value between
    // -1 and 0 shares day 0 with its positive twin, so -0.5 and 0.5 both split as day 0 at 12:00.
    const auto ms = static_cast<std::int64_t>(std::llround(value * static_cast<double>(msPerDay)));
    return Stamp{ms / msPerDay, std::abs(ms) % msPerDay};
}

// Milliseconds on a straight time line, where -1.25 lies before -1.0.
std::int64_t timelineMs(DateTime value)
{
    // An invalid value counts as 0. For -1.25 this gives -86,400,000 + 21,600,000 = -64,800,000,
    // and for -1.0 it gives -86,400,000, six hours apart.
    const auto stamp = stampOf(value).value_or(Stamp{});
    return stamp.days * msPerDay + stamp.timeMs;
}

}  // namespace

bool formsDateTime(int year, int month, int day, int hour, int minute, int second)
{
    // The month test runs before daysInMonth, which indexes its table by month, and the && order
    // keeps that call from ever seeing an out-of-range month. The day 29 February passes only in
    // leap years under the Gregorian rule.
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
           day <= daysInMonth(year, month) && hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 &&
           second >= 0 && second <= 59;
}

std::optional<DateTime> encodeDateTime(int year, int month, int day, int hour, int minute, int second,
                                       int millisecond)
{
    // formsDateTime does not look at milliseconds, so they are range-checked here.
    if (!formsDateTime(year, month, day, hour, minute, second) || millisecond < 0 || millisecond > 999)
        return std::nullopt;
    // daysFromCivil counts from 1970, and adding epochOffset moves the count to 30 December 1899,
    // so 1 January 1970 gives 25,569.
    const auto date = static_cast<double>(
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + epochOffset);
    // The largest time, 23:59:59.999, is 86,399,999 ms, which fits an int.
    const double time = static_cast<double>(((hour * 60 + minute) * 60 + second) * 1000 + millisecond) /
                        static_cast<double>(msPerDay);
    // Days before 30 December 1899 carry their time as a negative fraction, to match stampOf: 29
    // December 1899 at 6:00 gives date -1, and -1 − 0.25 = -1.25.
    return date >= 0 ? date + time : date - time;
}

std::optional<DateTime> encodeDateTime(const CivilDateTime& civil)
{
    return encodeDateTime(civil.year, civil.month, civil.day, civil.hour, civil.minute, civil.second,
                          civil.millisecond);
}

CivilDateTime decodeDateTime(DateTime value)
{
    // An invalid value returns this default-constructed CivilDateTime unchanged.
    CivilDateTime civil;
    const auto stamp = stampOf(value);
    if (!stamp)
        return civil;
    // civilFromDays counts from 1970, so the offset is taken back off here; it fills the date
    // fields only.
    civilFromDays(stamp->days - epochOffset, civil);
    std::int64_t ms = stamp->timeMs;
    // timeMs is less than one day, so hour ends between 0 and 23: 21,600,000 gives 0 ms, 0 s, 0
    // min and hour 6.
    civil.millisecond = static_cast<int>(ms % 1000);
    ms /= 1000;
    civil.second = static_cast<int>(ms % 60);
    ms /= 60;
    civil.minute = static_cast<int>(ms % 60);
    civil.hour = static_cast<int>(ms / 60);
    return civil;
}

int dayOfWeek(DateTime value)
{
    // Days are numbered with Monday as 0 through Sunday as 6: day 0 gives 5 and day 2 (1 January
    // 1900) gives 0. The second modulo keeps negative days in range, so day -1 gives 4, a Friday.
    // Invalid values count as day 0.
    const std::int64_t days = stampOf(value).value_or(Stamp{}).days;
    // Day 0 was a Saturday.
    return static_cast<int>(((days + 5) % 7 + 7) % 7);
}

DateTime dateOf(DateTime value)
{
    // The time is dropped by keeping the whole days counted toward zero: 2.75 gives 2.0 and -1.25
    // gives -1.0. An invalid value gives 0.
    return static_cast<double>(stampOf(value).value_or(Stamp{}).days);
}

DateTime toLocalTime(DateTime utc, double hours)
{
    // The offset is added as a fraction of a day, so 6 hours adds 0.25.
    return utc + hours / 24;
}

int daysBetween(DateTime a, DateTime b)
{
    // The difference is taken in milliseconds, in either order, and truncated to whole days: 1.0
    // and 2.75 are 151,200,000 ms apart, which is 1 day.
    return static_cast<int>(std::abs(timelineMs(a) - timelineMs(b)) / msPerDay);
}

namespace {

// Writes a non-negative value in decimal, zero-padded to minDigits, and returns the position after
// it. The digits come out lowest first into a scratch array and are copied back reversed, so
// putNumber(out, 7, 2) writes "07".
char* putNumber(char* out, int value, int minDigits)
{
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (count < minDigits)
        digits[count++] = '0';
    while (count > 0)
        *out++ = digits[--count];
    return out;
}

}  // namespace

std::string formatStoredDateTime(DateTime value)
{
    // The text is M/d/yyyy and, unless the time is exactly midnight, h:mm:ss with AM or PM.
    // Milliseconds are never written, yet a nonzero millisecond alone still brings in the time.
    // Hour 0 reads as 12 AM and hour 13 as 1 PM.
    const CivilDateTime c = decodeDateTime(value);
    // The longest text, such as 12/31/9999 12:59:59 PM, is 22 characters.
    char buffer[32];
    char* out = putNumber(buffer, c.month, 1);
    *out++ = '/';
    out = putNumber(out, c.day, 1);
    *out++ = '/';
    out = putNumber(out, c.year, 4);
    if (c.hour != 0 || c.minute != 0 || c.second != 0 || c.millisecond != 0) {
        *out++ = ' ';
        out = putNumber(out, c.hour % 12 == 0 ? 12 : c.hour % 12, 1);
        *out++ = ':';
        out = putNumber(out, c.minute, 2);
        *out++ = ':';
        out = putNumber(out, c.second, 2);
        *out++ = ' ';
        *out++ = c.hour < 12 ? 'A' : 'P';
        *out++ = 'M';
    }
    return std::string(buffer, out);
}

std::string formatIsoUtc(DateTime utc)
{
    // The text is yyyy-MM-ddTHH:mm:ss, then .fff only when the milliseconds are not zero, then Z.
    // The fields are written as stored, with no zone conversion.
    const CivilDateTime c = decodeDateTime(utc);
    char buffer[32];
    char* out = putNumber(buffer, c.year, 4);
    const std::pair<char, int> fields[] = {{'-', c.month}, {'-', c.day}, {'T', c.hour}, {':', c.minute},
                                           {':', c.second}};
    for (const auto& [separator, value] : fields) {
        *out++ = separator;
        out = putNumber(out, value, 2);
    }
    if (c.millisecond != 0) {
        *out++ = '.';
        out = putNumber(out, c.millisecond, 3);
    }
    *out++ = 'Z';
    return std::string(buffer, out);
}

namespace {

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    bool atEnd() const { return pos_ == text_.size(); }

    // Returns whether any blank was consumed; parseStoredDateTime uses this to require a blank
    // between the date and the time.
    bool skipBlanks()
    {
        const std::size_t start = pos_;
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
        return pos_ > start;
    }

    bool literal(char c)
    {
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    // A number of minDigits to maxDigits digits.
    std::optional<int> number(std::size_t minDigits, std::size_t maxDigits)
    {
        int value = 0;
        std::size_t count = 0;
        while (pos_ < text_.size() && count < maxDigits && text_[pos_] >= '0' && text_[pos_] <= '9') {
            value = value * 10 + (text_[pos_++] - '0');
            ++count;
        }
        // Reading stops after maxDigits and then fails if a digit still follows, so a longer run
        // is refused rather than split: number(4, 4) on "12345" fails. The position is not
        // restored on failure, and the callers then give up the whole parse.
        if (count < minDigits || (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9'))
            return std::nullopt;
        return value;
    }

    // "AM" or "PM" in any case: 0 for AM, 12 for PM.
    std::optional<int> meridiem()
    {
        if (text_.size() - pos_ < 2)
            return std::nullopt;
        // Clearing bit 0x20 folds ASCII lower case to upper, so "pm", "Pm" and "PM" all match.
        const char first = static_cast<char>(text_[pos_] & ~0x20);
        const char second = static_cast<char>(text_[pos_ + 1] & ~0x20);
        if (second != 'M' || (first != 'A' && first != 'P'))
            return std::nullopt;
        pos_ += 2;
        return first == 'A' ? 0 : 12;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    int second = 0;
};

std::optional<TimeOfDay> scanTime(Scanner& scan)
{
    TimeOfDay time;
    const auto hour = scan.number(1, 2);
    if (!hour || !scan.literal(':'))
        return std::nullopt;
    const auto minute = scan.number(1, 2);
    if (!minute)
        return std::nullopt;
    time.hour = *hour;
    time.minute = *minute;
    if (scan.literal(':')) {
        const auto second = scan.number(1, 2);
        if (!second)
            return std::nullopt;
        time.second = *second;
    }
    scan.skipBlanks();
    // With AM or PM the hour must be 1 to 12: 12 AM becomes 0, 12 PM stays 12 and 1 PM becomes 13.
    // Without one the hour stays as read, and encodeDateTime later refuses anything above 23.
    if (const auto offset = scan.meridiem()) {
        if (time.hour < 1 || time.hour > 12)
            return std::nullopt;
        time.hour = time.hour % 12 + *offset;
    }
    return time;
}

}  // namespace

std::optional<DateTime> parseStoredDateTime(std::string_view text)
{
    // Accepts M/d/yyyy with one- or two-digit month and day and exactly four year digits, optional
    // blanks around it, and an optional time after at least one blank. Any other text left over
    // fails. For example, "1/1/1970 12:30 AM" gives 0:30 on 1 January 1970.
    Scanner scan(text);
    scan.skipBlanks();
    const auto month = scan.number(1, 2);
    if (!month || !scan.literal('/'))
        return std::nullopt;
    const auto day = scan.number(1, 2);
    if (!day || !scan.literal('/'))
        return std::nullopt;
    const auto year = scan.number(4, 4);
    if (!year)
        return std::nullopt;
    TimeOfDay time;
    // A date followed directly by another character skips no blank, so it fails at atEnd below.
    // Trailing blanks alone mean there is no time.
    if (scan.skipBlanks() && !scan.atEnd()) {
        const auto scanned = scanTime(scan);
        if (!scanned)
            return std::nullopt;
        time = *scanned;
        scan.skipBlanks();
    }
    if (!scan.atEnd())
        return std::nullopt;
    // An impossible day such as February 30 is refused here by formsDateTime.
    return encodeDateTime(*year, *month, *day, time.hour, time.minute, time.second);
}

std::optional<DateTime> parseIsoDate(std::string_view text)
{
    // Only the exact form yyyy-MM-dd is accepted, with two-digit month and day and no blanks or
    // other text around it.
    Scanner scan(text);
    const auto year = scan.number(4, 4);
    if (!year || !scan.literal('-'))
        return std::nullopt;
    const auto month = scan.number(2, 2);
    if (!month || !scan.literal('-'))
        return std::nullopt;
    const auto day = scan.number(2, 2);
    if (!day || !scan.atEnd())
        return std::nullopt;
    return encodeDateTime(*year, *month, *day);
}

namespace {

bool isPatternLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

enum class Piece { text, quote, escapedQuote };

// Walks a pattern: quotes and the characters that are not fields go to `literal` as they stand in
// the pattern, each run of one letter outside quotes to `field` with its length.
template <typename Literal, typename Field>
void walkPattern(std::string_view pattern, Literal literal, Field field)
{
    // A single quote toggles the quoted state, and inside quotes letters count as text. A doubled
    // quote is an escaped quote both inside and outside quoted text and leaves the state as it
    // was. For example, dd/MM/yyyy yields field d of 2, text /, field M of 2, text / and field y
    // of 4.
    bool quoted = false;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                literal(pattern.substr(i, 2), Piece::escapedQuote);
                i += 2;
                continue;
            }
            quoted = !quoted;
            literal(pattern.substr(i, 1), Piece::quote);
            ++i;
            continue;
        }
        if (quoted || !isPatternLetter(c)) {
            literal(pattern.substr(i, 1), Piece::text);
            ++i;
            continue;
        }
        // "AP" and "ap" are one field, the day period.
        if ((c == 'A' || c == 'a') && i + 1 < pattern.size() && pattern[i + 1] == (c == 'A' ? 'P' : 'p')) {
            field(c, 2);
            i += 2;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c)
            ++run;
        field(c, run);
        i += run;
    }
}

// padded(5, 2) gives "05", and a longer number is kept whole: padded(123, 2) gives "123".
std::string padded(int value, std::size_t digits)
{
    std::string text = std::to_string(value);
    if (text.size() < digits)
        text.insert(0, digits - text.size(), '0');
    return text;
}

std::string lowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A field as it stands in a pattern.
std::string fieldPattern(char letter, std::size_t run)
{
    // walkPattern reports AP as letter A with run 2, so rebuilding it as run copies of the letter
    // would give AA, a different field.
    if (letter == 'A' && run == 2)
        return "AP";
    if (letter == 'a' && run == 2)
        return "ap";
    return std::string(run, letter);
}

// Any A or a field, whatever its length, switches h to its 12-hour form.
bool hasAmPm(std::string_view pattern)
{
    bool found = false;
    walkPattern(
        pattern, [](std::string_view, Piece) {}, [&](char c, std::size_t) { found |= c == 'A' || c == 'a'; });
    return found;
}

std::string formatPattern(std::string_view pattern, const CivilDateTime& c, const LocalDateTimeFormat& format)
{
    std::string out;
    const bool twelveHour = hasAmPm(pattern);
    // The weekday comes from the date fields alone; if they form no date, it falls back to day 0,
    // a Saturday.
    const int weekday = dayOfWeek(encodeDateTime(c.year, c.month, c.day).value_or(0));
    const auto month = static_cast<std::size_t>(c.month - 1);
    walkPattern(
        pattern,
        [&](std::string_view text, Piece piece) {
            // Quote marks are dropped and an escaped quote writes one quote, so 'at' writes at.
            if (piece == Piece::text)
                out += text;
            else if (piece == Piece::escapedQuote)
                out += '\'';
        },
        [&](char letter, std::size_t run) {
            switch (letter) {
            case 'd':
                // For d and M, one or two letters give the number, three the short name and four
                // or more the full name. The name arrays are indexed by weekday 0 to 6 and by
                // month 0 to 11.
                out += run <= 2   ? padded(c.day, run)
                       : run == 3 ? format.shortDayNames[static_cast<std::size_t>(weekday)]
                                  : format.dayNames[static_cast<std::size_t>(weekday)];
                return;
            case 'M':
                out += run <= 2   ? padded(c.month, run)
                       : run == 3 ? format.shortMonthNames[month]
                                  : format.monthNames[month];
                return;
            case 'y':
                // yy gives the last two digits, and every other run of y writes at least four.
                out += run == 2 ? padded(c.year % 100, 2) : padded(c.year, 4);
                return;
            case 'h':
                // h is 12-hour only when the pattern has an AM/PM field, and otherwise it is the
                // 24-hour value like H. With "h:mm AP", 13:05 writes 1:05, a space and format.pm.
                out += padded(twelveHour ? (c.hour % 12 == 0 ? 12 : c.hour % 12) : c.hour, run);
                return;
            case 'H':
                out += padded(c.hour, run);
                return;
            case 'm':
                out += padded(c.minute, run);
                return;
            case 's':
                out += padded(c.second, run);
                return;
            case 'z':
                // z writes three digits for zzz or longer runs, and at least one digit otherwise.
                out += padded(c.millisecond, run >= 3 ? 3 : 1);
                return;
            case 'A':
                out += c.hour < 12 ? format.am : format.pm;
                return;
            case 'a':
                out += lowerAscii(c.hour < 12 ? format.am : format.pm);
                return;
            // t, the time zone, writes nothing, and any other letter is copied back unchanged.
            case 't':
                return;
            default:
                out.append(run, letter);
                return;
            }
        });
    return out;
}

}  // namespace

std::string withFourDigitYear(std::string_view datePattern)
{
    // Each y run becomes yyyy and everything else is rebuilt as it stood, quotes included, so
    // d/M/yy gives d/M/yyyy.
    std::string out;
    walkPattern(
        datePattern, [&](std::string_view text, Piece) { out += text; },
        [&](char letter, std::size_t run) {
            if (letter == 'y')
                out += "yyyy";
            else
                out += fieldPattern(letter, run);
        });
    return out;
}

std::string withoutTimeZone(std::string_view timePattern)
{
    std::string out;
    // dropped stays true from a t field through the text after it until the next field. In
    // "H:mm:ss (t)", the ")" therefore finds "(" as the last non-blank, and that bracket is erased
    // along with the blanks after it. Trimming then leaves H:mm:ss.
    bool dropped = false;
    walkPattern(
        timePattern,
        [&](std::string_view text, Piece) {
            // The brackets that held the zone go with it: "H:mm:ss (t)".
            if (dropped && (text == ")" || text == "]")) {
                const std::size_t open = out.find_last_not_of(' ');
                if (open != std::string::npos && (out[open] == '(' || out[open] == '[')) {
                    out.erase(open);
                    return;
                }
            }
            out += text;
        },
        [&](char letter, std::size_t run) {
            dropped = letter == 't';
            if (!dropped)
                out += fieldPattern(letter, run);
        });
    // Blanks and commas left at either end once the zone is removed are trimmed. A pattern made
    // only of those, such as "t", gives empty text.
    const std::size_t first = out.find_first_not_of(" ,");
    if (first == std::string::npos)
        return {};
    out.erase(out.find_last_not_of(" ,") + 1);
    out.erase(0, first);
    return out;
}

std::string formatLocalDate(DateTime value, const LocalDateTimeFormat& format)
{
    return formatPattern(format.date, decodeDateTime(value), format);
}

std::string formatLocalDateTime(DateTime value, const LocalDateTimeFormat& format)
{
    const CivilDateTime civil = decodeDateTime(value);
    std::string text = formatPattern(format.date, civil, format);
    // The time is added after a space only when it is not exactly midnight, so a value with no
    // time of day formats as formatLocalDate does.
    if (civil.hour != 0 || civil.minute != 0 || civil.second != 0 || civil.millisecond != 0)
        text += ' ' + formatPattern(format.time, civil, format);
    return text;
}

}  // namespace kilvar

/*
 * Builds the locale-dependent date-time and number formats from a QLocale. Each Qt string is
 * converted to a UTF-8 std::string. The date and time patterns pass through withFourDigitYear and
 * withoutTimeZone before use.
 */
#include "common/ui/LocaleFormats.h"

namespace kilvar {

namespace {

std::string utf8(const QString& text)
{
    return text.toStdString();
}

// The locale's digits from its zero, which may lie outside the basic plane.
std::array<std::string, 10> digitsOf(const QLocale& locale)
{
    const QString zero = locale.zeroDigit();
    // zeroDigit is a QString because the zero may need a surrogate pair; toUcs4 yields the whole
    // code point, and an empty result falls back to '0'.
    const char32_t first = zero.isEmpty() ? U'0' : zero.toUcs4().value(0, U'0');
    std::array<std::string, 10> digits;
    for (char32_t i = 0; i < 10; ++i) {
        // The ten digits are taken as consecutive code points from the zero, so a zero of U+0030
        // gives U+0030 to U+0039.
        const char32_t digit = first + i;
        digits[i] = utf8(QString::fromUcs4(&digit, 1));
    }
    return digits;
}

}  // namespace

LocalDateTimeFormat userDateTimeFormat(const QLocale& locale)
{
    LocalDateTimeFormat format;
    format.date = shortDateFormat(locale).toStdString();
    format.time = withoutTimeZone(locale.timeFormat(QLocale::LongFormat).toStdString());
    format.am = locale.amText().toStdString();
    format.pm = locale.pmText().toStdString();
    // QLocale numbers months 1 to 12 and days 1 to 7 starting at Monday; each is stored at its
    // number minus one, so index 0 holds January and Monday.
    for (int month = 1; month <= 12; ++month) {
        const auto index = static_cast<std::size_t>(month - 1);
        format.shortMonthNames[index] = locale.monthName(month, QLocale::ShortFormat).toStdString();
        format.monthNames[index] = locale.monthName(month, QLocale::LongFormat).toStdString();
    }
    for (int day = 1; day <= 7; ++day) {
        const auto index = static_cast<std::size_t>(day - 1);
        format.shortDayNames[index] = locale.dayName(day, QLocale::ShortFormat).toStdString();
        format.dayNames[index] = locale.dayName(day, QLocale::LongFormat).toStdString();
    }
    return format;
}

QString shortDateFormat(const QLocale& locale)
{
    return QString::fromStdString(withFourDigitYear(locale.dateFormat(QLocale::ShortFormat).toStdString()));
}

NumberFormat numberFormatOf(const QLocale& locale)
{
    NumberFormat format;
    format.decimalPoint = utf8(locale.decimalPoint());
    format.groupSeparator = utf8(locale.groupSeparator());
    format.minusSign = utf8(locale.negativeSign());
    format.digits = digitsOf(locale);
    return format;
}

}  // namespace kilvar

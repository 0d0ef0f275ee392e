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
    const char32_t first = zero.isEmpty() ? U'0' : zero.toUcs4().value(0, U'0');
    std::array<std::string, 10> digits;
    for (char32_t i = 0; i < 10; ++i) {
        const char32_t digit = first + i;
        digits[i] = utf8(QString::fromUcs4(&digit, 1));
    }
    return digits;
}

}  // namespace

QString longTimeFormatWithoutZone(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('t'))
            kept += c;
    }
    // "H:mm:ss (t)" leaves empty brackets behind.
    kept.remove(QStringLiteral("()"));
    return kept.simplified();
}

QString shortDateFormatWithFullYear(const QLocale& locale)
{
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString full;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('y')) {
            full += c;
            continue;
        }
        while (i + 1 < format.size() && format[i + 1] == QLatin1Char('y'))
            ++i;
        full += QStringLiteral("yyyy");
    }
    return full;
}

DateTimeFormat dateTimeFormatOf(const QLocale& locale)
{
    DateTimeFormat format;
    format.shortDate = utf8(locale.dateFormat(QLocale::ShortFormat));
    format.longTime = utf8(longTimeFormatWithoutZone(locale));
    format.amText = utf8(locale.amText());
    format.pmText = utf8(locale.pmText());
    for (int month = 1; month <= 12; ++month) {
        const auto index = static_cast<std::size_t>(month - 1);
        format.shortMonthNames[index] = utf8(locale.monthName(month, QLocale::ShortFormat));
        format.longMonthNames[index] = utf8(locale.monthName(month, QLocale::LongFormat));
    }
    for (int day = 1; day <= 7; ++day) {  // Qt counts from Monday, as DateTimeFormat does
        const auto index = static_cast<std::size_t>(day - 1);
        format.shortDayNames[index] = utf8(locale.dayName(day, QLocale::ShortFormat));
        format.longDayNames[index] = utf8(locale.dayName(day, QLocale::LongFormat));
    }
    format.digits = digitsOf(locale);
    return format;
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

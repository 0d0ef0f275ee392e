/*
 * Turns a QLocale into the texts the views show. userDateTimeFormat gathers the locale's date and
 * time patterns, day-period texts and month and day names into one LocalDateTimeFormat.
 * dateTimeText formats a DateTime with it, and distanceText writes miles with one decimal and
 * digit grouping.
 */
#include "views/ui/DisplayTexts.h"

namespace kilvar {

LocalDateTimeFormat userDateTimeFormat(const QLocale& locale)
{
    LocalDateTimeFormat format;
    // Taken through shortDateFormat, so the year has four digits.
    format.date = shortDateFormat(locale).toStdString();
    // The long time pattern is used with its time-zone part removed.
    format.time = withoutTimeZone(locale.timeFormat(QLocale::LongFormat).toStdString());
    format.am = locale.amText().toStdString();
    format.pm = locale.pmText().toStdString();
    // Qt numbers months from 1, so January sits at index 0.
    for (int month = 1; month <= 12; ++month) {
        const auto index = static_cast<std::size_t>(month - 1);
        format.shortMonthNames[index] = locale.monthName(month, QLocale::ShortFormat).toStdString();
        format.monthNames[index] = locale.monthName(month, QLocale::LongFormat).toStdString();
    }
    // Qt's day 1 is Monday, so index 0 holds Monday and index 6 Sunday.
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

QString dateTimeText(DateTime value, const LocalDateTimeFormat& format)
{
    return QString::fromStdString(formatLocalDateTime(value, format));
}

QString dateTimeText(DateTime value, const QLocale& locale)
{
    // A fresh format is built from the locale on every call.
    return dateTimeText(value, userDateTimeFormat(locale));
}

QString distanceText(double miles, const QLocale& locale)
{
    // A copy is changed so the caller's locale keeps its options. In an English locale, 1234.56
    // gives "1,234.6".
    QLocale grouped = locale;
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(miles, 'f', 1);
}

}  // namespace kilvar

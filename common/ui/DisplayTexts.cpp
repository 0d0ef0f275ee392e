/*
 * Turns date-times and distances into display strings, using the locale's date-time format and
 * QLocale number formatting.
 */
#include "common/ui/DisplayTexts.h"

namespace kilvar {

QString dateTimeText(DateTime value, const LocalDateTimeFormat& format)
{
    return QString::fromStdString(formatLocalDateTime(value, format));
}

QString dateTimeText(DateTime value, const QLocale& locale)
{
    return dateTimeText(value, userDateTimeFormat(locale));
}

QString distanceText(double miles, const QLocale& locale)
{
    QLocale grouped = locale;
    // Clearing OmitGroupSeparator forces digit groups: 12345.67 miles gives "12,345.7" in an
    // English locale.
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(miles, 'f', 1);
}

}  // namespace kilvar

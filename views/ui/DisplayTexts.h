#pragma once

#include "common/DateTime.h"

#include <QLocale>
#include <QString>

namespace kilvar {

// The user's long time format without its time zone part: grid times are shifted by the chosen
// offset, so the computer's own zone name would be wrong beside them.
QString longTimeFormatWithoutZone(const QLocale& locale);

// The user's short date format with the year in four digits ("M/d/yy" becomes "M/d/yyyy"), so
// that dates in the grid, the reports and the CSV file never leave the century to guessing.
QString shortDateFormatWithFullYear(const QLocale& locale);

// The two formats of a date-time text, worked out once for a locale.
struct DateTimeFormats {
    QString date;
    QString time;
};
DateTimeFormats dateTimeFormats(const QLocale& locale);

// Short date, a space and long time; the date alone at exactly midnight.
QString dateTimeText(DateTime value, const QLocale& locale, const DateTimeFormats& formats);
QString dateTimeText(DateTime value, const QLocale& locale);

// "#,##0.0" in the locale's separators, digit groups even where the locale leaves them out.
QString distanceText(double miles, const QLocale& locale);

}  // namespace kilvar

#pragma once

#include "common/DateTime.h"

#include <QLocale>
#include <QString>

namespace kilvar {

// How this locale writes date-times on screens, in reports and in CSV files: its short date with a
// four-digit year and its long time without the zone name, with its own day period and month
// names.
LocalDateTimeFormat userDateTimeFormat(const QLocale& locale = QLocale());

// The locale's short date with a four-digit year, as a pattern for date pickers.
QString shortDateFormat(const QLocale& locale = QLocale());

// Short date, a space and the time; the date alone at exactly midnight.
QString dateTimeText(DateTime value, const LocalDateTimeFormat& format);
QString dateTimeText(DateTime value, const QLocale& locale);

// "#,##0.0" in the locale's separators, digit groups even where the locale leaves them out.
QString distanceText(double miles, const QLocale& locale);

}  // namespace kilvar

#pragma once

#include "common/DateTime.h"
#include "common/NumberText.h"

#include <QLocale>
#include <QString>

namespace kilvar {

// The long time format of the locale without its time zone part: times are shown at the offset the
// user chose, so the computer's own zone name would be wrong beside them.
QString longTimeFormatWithoutZone(const QLocale& locale);

// The locale's short date format with the year in four digits, for date pickers.
QString shortDateFormatWithFullYear(const QLocale& locale);

// The locale's ways of writing dates, times and numbers, for the texts of screens, reports and
// files; the long time without its zone.
DateTimeFormat dateTimeFormatOf(const QLocale& locale);
NumberFormat numberFormatOf(const QLocale& locale);

}  // namespace kilvar

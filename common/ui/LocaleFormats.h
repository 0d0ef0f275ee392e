#pragma once

#include "common/DateTime.h"
#include "common/NumberText.h"

#include <QLocale>
#include <QString>

namespace kilvar {

// The locale's short date format with the year in four digits, for date pickers.
QString shortDateFormatWithFullYear(const QLocale& locale);

// The locale's ways of writing dates, times and numbers, for the texts the core builds. The long
// time is written without its time zone part: times are shown at the offset the user chose, so the
// computer's own zone name would be wrong beside them.
DateTimeFormat dateTimeFormatOf(const QLocale& locale);
NumberFormat numberFormatOf(const QLocale& locale);

}  // namespace kilvar

#pragma once

#include "common/DateTime.h"
#include "common/NumberText.h"

#include <QLocale>
#include <QString>

namespace kilvar {

// How this locale writes date-times on screens, in reports and in CSV files: its short date with a
// four-digit year and its long time without the zone name, with its own day period and month
// names.
LocalDateTimeFormat userDateTimeFormat(const QLocale& locale = QLocale());

// The locale's short date with a four-digit year, as a pattern for date pickers.
QString shortDateFormat(const QLocale& locale = QLocale());

// The locale's signs and digits for numbers on screens, in reports and in files.
NumberFormat numberFormatOf(const QLocale& locale);

}  // namespace kilvar

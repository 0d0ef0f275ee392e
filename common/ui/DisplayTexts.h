#pragma once

#include "common/DateTime.h"
#include "common/ui/LocaleFormats.h"

#include <QLocale>
#include <QString>

namespace kilvar {

// Short date, a space and the time; the date alone at exactly midnight.
QString dateTimeText(DateTime value, const LocalDateTimeFormat& format);
QString dateTimeText(DateTime value, const QLocale& locale);

// "#,##0.0" in the locale's separators, digit groups even where the locale leaves them out.
QString distanceText(double miles, const QLocale& locale);

}  // namespace kilvar

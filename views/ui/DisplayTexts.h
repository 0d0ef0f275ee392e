#pragma once

#include "common/DateTime.h"

#include <QLocale>
#include <QString>

namespace kilvar {

// The user's long time format without its time zone part: grid times are shifted by the chosen
// offset, so the computer's own zone name would be wrong beside them.
QString longTimeFormatWithoutZone(const QLocale& locale);

// Short date, a space and long time; the date alone at exactly midnight.
QString dateTimeText(DateTime value, const QLocale& locale, const QString& timeFormat);
QString dateTimeText(DateTime value, const QLocale& locale);

// "#,##0.0" in the locale's separators, digit groups even where the locale leaves them out.
QString distanceText(double miles, const QLocale& locale);

}  // namespace kilvar

#pragma once

#include "common/DateTime.h"

#include <QDate>

namespace kilvar {

// A date-time's day as Qt's date, and a Qt date as the date-time of its midnight (0 for a date
// the calendar cannot hold).
QDate toQDate(DateTime day);
DateTime fromQDate(const QDate& date);

}  // namespace kilvar

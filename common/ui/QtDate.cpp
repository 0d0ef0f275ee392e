/*
 * Converts between the program's DateTime days and QDate; a date that encodeDateTime cannot hold
 * becomes 0.
 */
#include "common/ui/QtDate.h"

namespace kilvar {

QDate toQDate(DateTime day)
{
    const CivilDateTime civil = decodeDateTime(day);
    return {civil.year, civil.month, civil.day};
}

DateTime fromQDate(const QDate& date)
{
    return encodeDateTime(date.year(), date.month(), date.day()).value_or(0);
}

}  // namespace kilvar

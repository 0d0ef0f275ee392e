#pragma once

#include <QLocale>
#include <QPageSize>

namespace kilvar {

// The paper a report is printed on when no printer says otherwise: US Letter where the user's
// locale prints on it (the United States, Canada, Mexico, most of Central America, Chile,
// Colombia, Venezuela and the Philippines), A4 everywhere else.
QPageSize localeReportPaper(const QLocale& locale);

}  // namespace kilvar

/*
 * Chooses Letter or A4 from the locale's territory alone, by lookup in a fixed list. The locale's
 * language plays no part.
 */
#include "reports/ui/ReportPaper.h"

#include <algorithm>
#include <array>

namespace kilvar {

QPageSize localeReportPaper(const QLocale& locale)
{
    static constexpr std::array letterTerritories{
        QLocale::UnitedStates, QLocale::Canada,      QLocale::Mexico,    QLocale::Belize,
        QLocale::Guatemala,    QLocale::ElSalvador,  QLocale::Nicaragua, QLocale::CostaRica,
        QLocale::Panama,       QLocale::PuertoRico,  QLocale::Colombia,  QLocale::Venezuela,
        QLocale::Chile,        QLocale::Philippines,
    };
    // For example, a Spanish locale of Mexico gives Letter, and one of Spain gives A4.
    const bool letter = std::find(letterTerritories.begin(), letterTerritories.end(), locale.territory()) !=
                        letterTerritories.end();
    return QPageSize(letter ? QPageSize::Letter : QPageSize::A4);
}

}  // namespace kilvar

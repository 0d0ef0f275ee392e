#include "reports/ui/WindowReportSources.h"

#include "device/ui/MainState.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"

#include <QTableView>

namespace kilvar {

std::vector<Car> WindowReportSources::cars() const
{
    return state_.cars;
}

std::vector<OdometerReading> WindowReportSources::odometerRows() const
{
    std::vector<OdometerReading> rows;
    rows.reserve(state_.reportCarEndMiles.size());
    for (const CarEndMilesRow& row : state_.reportCarEndMiles)
        rows.push_back({row.car, odometerCellReading(row.endMiles), row.unit});
    return rows;
}

int WindowReportSources::gmtOffsetReport() const
{
    return state_.GMTOffsetReport;
}

bool WindowReportSources::tripsNoDescending() const
{
    return tripsPage_.model().sortOrder() == Qt::DescendingOrder;
}

// The print is laid out on its own, so the grid's column widths stay as the user left them.
void WindowReportSources::prepareTripsGrid()
{
    tripsPage_.clearSelection();
}

}  // namespace kilvar

#include "shell/ui/WindowReportSources.h"

#include "common/NumberText.h"
#include "device/ui/MainState.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"

#include <QTableView>

namespace kilvar {

std::vector<Car> WindowReportSources::cars() const
{
    return state_.cars;
}

std::vector<OdometerRow> WindowReportSources::odometerRows() const
{
    std::vector<OdometerRow> rows;
    rows.reserve(state_.reportCarEndMiles.size());
    for (const CarEndMilesRow& row : state_.reportCarEndMiles) {
        std::optional<std::int64_t> reading;
        if (!row.endMiles.empty())
            reading = parseWholeNumber(row.endMiles);
        rows.push_back({row.car, reading, row.unit});
    }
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
    tripsPage_.tripsTable_->clearSelection();
}

}  // namespace kilvar

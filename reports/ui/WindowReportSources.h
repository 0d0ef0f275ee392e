#pragma once

#include "reports/ui/PrintReportFlow.h"

namespace kilvar {

class DetailTripsPage;
struct MainState;

// The reports' view of the main window: the car list and the odometer grid rows of its state,
// the report time zone, and the trips grid.
class WindowReportSources final : public ReportSources {
public:
    WindowReportSources(const MainState& state, DetailTripsPage& tripsPage)
        : state_(state), tripsPage_(tripsPage)
    {}

    std::vector<Car> cars() const override;
    std::vector<OdometerReading> odometerRows() const override;
    int gmtOffsetReport() const override;
    bool tripsNoDescending() const override;
    void prepareTripsGrid() override;

private:
    const MainState& state_;
    DetailTripsPage& tripsPage_;
};

}  // namespace kilvar

#pragma once

#include "device/Car.h"

#include <QTableView>

#include <vector>

namespace kilvar {

struct CarEndMilesRow;
class OdometerGridModel;

// The report's odometer grid: per car its "Car Id" ("2. FORD"), the end reading "ODM *" the user
// types in the car's own unit, and the unit "Type" ("Mile" or "Km"). It shows and edits the rows
// of the main window's state.
class OdometerGrid : public QTableView {
    Q_OBJECT

public:
    enum Column { CarId, EndReading, Type };

    OdometerGrid(std::vector<CarEndMilesRow>& rows, QWidget* parent = nullptr);

    // 15 empty rows, then one row per car in list order; the grid grows for every car beyond 15.
    // The end readings typed before are gone.
    void writeOdometerGridRows(const std::vector<Car>& cars);
    // Shows the rows again after others changed them (a device read, the reset before a download).
    void refresh();

private:
    OdometerGridModel* model_ = nullptr;
};

}  // namespace kilvar

#pragma once

#include "device/Car.h"

#include <QTableWidget>

#include <vector>

namespace kilvar {

struct CarEndMilesRow;

// The report's odometer grid (cxGridReportCarEndMilesTable): per car its "Car Id", the end reading
// "ODM *" the user types in the car's own unit, and its unit "Type". It shows and edits the rows
// the main window keeps, which the settings read, a synchronize, a car save and the device profile
// write.
class OdometerGrid : public QTableWidget {
    Q_OBJECT

public:
    enum Column { CarId, EndReading, Type };

    explicit OdometerGrid(std::vector<CarEndMilesRow>& rows, QWidget* parent = nullptr);

    // 15 empty rows, then one row per car in list order; the grid grows for every car beyond 15.
    // The end readings typed before are gone.
    void writeOdometerGridRows(const std::vector<Car>& cars);
    // Shows the kept rows again.
    void showRows();

private:
    void takeReading(QTableWidgetItem* item);

    std::vector<CarEndMilesRow>& rows_;
    bool showing_ = false;
};

}  // namespace kilvar

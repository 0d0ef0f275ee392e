#pragma once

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
    explicit OdometerGrid(std::vector<CarEndMilesRow>& rows, QWidget* parent = nullptr);

    // Shows the kept rows again.
    void showRows();

private:
    void takeReading(QTableWidgetItem* item);

    std::vector<CarEndMilesRow>& rows_;
    bool showing_ = false;
};

}  // namespace kilvar

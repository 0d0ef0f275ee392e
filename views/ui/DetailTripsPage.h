#pragma once

#include "views/DetailTrips.h"

#include <QWidget>

#include <cstddef>

class QCheckBox;
class QHBoxLayout;
class QPushButton;
class QSplitter;
class QTableView;

namespace kilvar {

class DetailTripsDelegate;
class DetailTripsModel;
class MapArea;
class RangeDatePicker;

// The "Detail Trips / Maps" page (MapTab): the tool row, the trips grid and the map view under
// it. The handlers of its buttons live in DetailTripsView.
class DetailTripsPage : public QWidget {
    Q_OBJECT

public:
    static QString caption() { return QStringLiteral("Detail Trips / Maps"); }

    explicit DetailTripsPage(QWidget* parent = nullptr);

    DetailTripsModel& model() const { return *model_; }
    MapArea& mapArea() const { return *mapArea_; }

    // The tool row as Grid reads it, with the offset of GMTOffsetGrid.
    TripFilter filter(int gmtOffsetIndex) const;
    // Run's range, both pickers unchecked.
    void setDateRange(const DateRange& range);

    // Map It: opens the link of the record shown in this display row.
    void openMapOfRow(int displayRow);

    // The grid's "Car ID Edit" and "Delete" columns, as "Trips Edit Options" chooses them.
    void showEditColumns(bool carIdEdit, bool deleteTrips);

    QPushButton* printButton_ = nullptr;   // "Print...", work given by the report panel
    QPushButton* exportButton_ = nullptr;  // "Export...", work given by the CSV export
    RangeDatePicker* startDatePicker_ = nullptr;
    RangeDatePicker* endDatePicker_ = nullptr;
    QCheckBox* personalCheck_ = nullptr;
    QCheckBox* workCheck_ = nullptr;
    QPushButton* gridButton_ = nullptr;
    QPushButton* addressesButton_ = nullptr;
    QPushButton* commentButton_ = nullptr;
    QPushButton* editTripsButton_ = nullptr;  // "Edit Trips", created hidden and never shown
    QTableView* tripsTable_ = nullptr;
    QSplitter* splitter_ = nullptr;  // the grid above, the map below

signals:
    // A cell was double-clicked: the comment dialog's way in.
    void recordDoubleClicked(std::size_t record);

private:
    void buildToolRow(QHBoxLayout* row);
    void buildGrid();
    void startCalendarClosed();
    void endCalendarClosed();
    void headerSortChanged(int column, Qt::SortOrder order);

    DetailTripsModel* model_ = nullptr;
    DetailTripsDelegate* delegate_ = nullptr;
    MapArea* mapArea_ = nullptr;
};

}  // namespace kilvar

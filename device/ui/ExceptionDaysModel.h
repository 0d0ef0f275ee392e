#pragma once

#include "device/ExceptionDays.h"

#include <QAbstractTableModel>

namespace kilvar {

// The exception days table: "No" (the row's number), "Start Date", "End Date" and "Description".
// Descriptions of rows past the 64th are marked: the logger does not store them.
class ExceptionDaysModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { No, StartDate, EndDate, Description };

    ExceptionDaysModel(ExceptionDays& rows, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // An empty row at the end.
    void appendRow();
    void removeRowAt(int row);
    // Shows the rows again after they were replaced or reordered.
    void refresh();
    // Shows the values again after the rows were rewritten in place (prefilled or sorted).
    void rowsRewritten();

signals:
    // The user changed a cell.
    void cellEdited(int row);

private:
    ExceptionDays& rows_;
};

}  // namespace kilvar

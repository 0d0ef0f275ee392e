#pragma once

#include "device/Schedule.h"

#include <QAbstractTableModel>

namespace kilvar {

// The work schedule table: Monday to Sunday, each with its "Use" box and its start and end on a
// 12-hour clock. Rows cannot be added or removed.
class WorkScheduleModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Use, DayOfWeek, Start, End };

    WorkScheduleModel(WorkWeek& week, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Shows the week again after a device read replaced it.
    void refresh();

signals:
    // The user changed a value of the row.
    void rowChanged(int row);

private:
    WorkWeek& week_;
};

}  // namespace kilvar

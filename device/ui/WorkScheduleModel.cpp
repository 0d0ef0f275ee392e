/*
 * Presents a WorkWeek, held by reference, as a four-column table. Use is a check box, the day name
 * is read-only, and the start and end are times. Edits write directly into the referenced entries,
 * then emit dataChanged and rowChanged. After the week is replaced elsewhere, refresh resets the
 * model so that views read it again.
 */
#include "device/ui/WorkScheduleModel.h"

#include <QTime>

namespace kilvar {

WorkScheduleModel::WorkScheduleModel(WorkWeek& week, QObject* parent)
    : QAbstractTableModel(parent), week_(week)
{}

int WorkScheduleModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(week_.size());
}

int WorkScheduleModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant WorkScheduleModel::data(const QModelIndex& index, int role) const
{
    // The row indexes the week directly. Each index is assumed to come from this model, so it
    // stays within week_.size().
    const ScheduleEntry& day = week_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case Use:
        // Use answers only the check state and gives no text.
        return role == Qt::CheckStateRole ? QVariant(day.use != 0 ? Qt::Checked : Qt::Unchecked) : QVariant();
    case DayOfWeek:
        return role == Qt::DisplayRole ? QVariant(QString::fromLatin1(dayName(index.row()))) : QVariant();
    default: {
        const bool start = index.column() == Start;
        // Builds the time from the stored hour and minute. For example, endHour 17 and endMin 30
        // show as "5:30 PM" and edit as 17:30.
        const QTime time(start ? day.startHour : day.endHour, start ? day.startMin : day.endMin);
        if (role == Qt::EditRole)
            return time;
        if (role == Qt::DisplayRole)
            return time.toString(QStringLiteral("h:mm AP"));
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    }
}

bool WorkScheduleModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    ScheduleEntry& day = week_[static_cast<std::size_t>(index.row())];
    if (index.column() == Use && role == Qt::CheckStateRole) {
        day.use = value.value<Qt::CheckState>() == Qt::Checked ? 1 : 0;
    } else if ((index.column() == Start || index.column() == End) && role == Qt::EditRole) {
        const QTime time = value.toTime();
        // An invalid time is refused and the entry is left unchanged.
        if (!time.isValid())
            return false;
        const auto hour = static_cast<std::uint8_t>(time.hour());
        const auto minute = static_cast<std::uint8_t>(time.minute());
        if (index.column() == Start) {
            day.startHour = hour;
            day.startMin = minute;
        } else {
            day.endHour = hour;
            day.endMin = minute;
        }
    } else {
        return false;
    }
    // Emitted only after a change has actually been stored; refused roles and columns return false
    // before this point.
    emit dataChanged(index, index);
    emit rowChanged(index.row());
    return true;
}

Qt::ItemFlags WorkScheduleModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    switch (index.column()) {
    case Use:
        return flags | Qt::ItemIsUserCheckable;
    case DayOfWeek:
        return flags;
    default:
        // Only Start and End are editable; the day name is only enabled and selectable.
        return flags | Qt::ItemIsEditable;
    }
}

QVariant WorkScheduleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const captions[] = {"Use", "Day of Week", "Start", "End"};
    // Only horizontal display headers get a caption, chosen by column number.
    return QString::fromLatin1(captions[section]);
}

void WorkScheduleModel::refresh()
{
    // An empty reset makes attached views drop their state and read every cell of the referenced
    // week again.
    beginResetModel();
    endResetModel();
}

}  // namespace kilvar

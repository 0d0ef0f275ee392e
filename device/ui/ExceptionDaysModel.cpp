/*
 * Presents a caller-owned ExceptionDays vector as a four-column editable table. The rows are held
 * by reference, so edits land directly in the shared rows, and the owner must call refresh or
 * rowsRewritten when it changes them itself. Dates are DateTime values where 0 means none:
 * dateCell turns them into a QDate for editing and into text for display, and withDate writes a
 * new date back while keeping the old time of day. Descriptions for which
 * descriptionStoredOnLogger is false are greyed and labelled. Every accepted edit emits
 * dataChanged and cellEdited.
 */
#include "device/ui/ExceptionDaysModel.h"

#include "common/DateTime.h"
#include "common/ui/QtDate.h"
#include "common/ui/DisplayTexts.h"
#include "device/ui/TableCellDelegate.h"

#include <QBrush>
#include <QDate>
#include <QLocale>
#include <QPalette>

namespace kilvar {

namespace {

const QString notStoredText = QStringLiteral("not stored on the logger");

// The cell shows the date the user enters; a time of day (periods read from the logger have one)
// shows in the tooltip.
QVariant dateCell(DateTime value, int role)
{
    // Zero means no date: the edit role gets an invalid QDate, and display and tooltip get
    // nothing, so the cell stays blank.
    if (value == 0)
        return role == Qt::EditRole ? QVariant(QDate()) : QVariant();
    switch (role) {
    case Qt::EditRole:
        return toQDate(value);
    case Qt::DisplayRole:
        return QLocale().toString(toQDate(value), shortDateFormat());
    case Qt::ToolTipRole:
        return dateTimeText(value, QLocale());
    default:
        return {};
    }
}

// The new date keeps the time of day the cell had (periods read from the logger carry one).
DateTime withDate(DateTime old, const QDate& date)
{
    // An invalid date clears the cell to 0. An old value of 0 gives a default CivilDateTime for
    // the time part, and a date that encodeDateTime rejects also stores 0.
    if (!date.isValid())
        return 0;
    // Only the date part changes: an old value at 14:30 given a new date still holds 14:30.
    const CivilDateTime time = old == 0 ? CivilDateTime{} : decodeDateTime(old);
    return encodeDateTime(date.year(), date.month(), date.day(), time.hour, time.minute, time.second,
                          time.millisecond)
        .value_or(0);
}

}  // namespace

ExceptionDaysModel::ExceptionDaysModel(ExceptionDays& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows)
{}

int ExceptionDaysModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ExceptionDaysModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant ExceptionDaysModel::data(const QModelIndex& index, int role) const
{
    const auto row = static_cast<std::size_t>(index.row());
    const LocalExceptionInterval& day = rows_[row];
    switch (index.column()) {
    case No:
        return role == Qt::DisplayRole ? QVariant(index.row() + 1) : QVariant();
    case StartDate:
        return dateCell(day.start, role);
    case EndDate:
        return dateCell(day.end, role);
    default:
        break;
    }
    // Only the Description column reaches this point.
    const QString description = QString::fromStdString(day.description);
    const bool stored = descriptionStoredOnLogger(row);
    switch (role) {
    case Qt::EditRole:
        return description;
    case Qt::DisplayRole:
        // The suffix is added for display only. EditRole returns the bare text, so an edit never
        // writes the suffix back into the description.
        return stored || description.isEmpty()
                   ? description
                   : description + QStringLiteral(" (") + notStoredText + QLatin1Char(')');
    case Qt::ToolTipRole:
        return stored ? QVariant()
                      : QVariant(QStringLiteral("The logger keeps the descriptions of the first %1 "
                                                "exception days only: this one is %2.")
                                     .arg(maxExceptionDescriptions)
                                     .arg(notStoredText));
    case Qt::ForegroundRole:
        return stored ? QVariant() : QVariant(QPalette().brush(QPalette::Disabled, QPalette::Text));
    // Gives the delegate the same cap that setData enforces by truncating.
    case TableCellDelegate::maximumLengthRole:
        return static_cast<int>(exceptionDescriptionLength);
    default:
        return {};
    }
}

bool ExceptionDaysModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return false;
    LocalExceptionInterval& day = rows_[static_cast<std::size_t>(index.row())];
    switch (index.column()) {
    case StartDate:
        day.start = withDate(day.start, value.toDate());
        break;
    case EndDate:
        day.end = withDate(day.end, value.toDate());
        break;
    case Description:
        // Longer input is cut to exceptionDescriptionLength QString characters before it is
        // converted to UTF-8.
        day.description = value.toString().left(static_cast<int>(exceptionDescriptionLength)).toStdString();
        break;
    default:
        return false;
    }
    emit dataChanged(index, index);
    emit cellEdited(index.row());
    return true;
}

Qt::ItemFlags ExceptionDaysModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the No column, which is derived from the row position, is read-only.
    return index.column() == No ? flags : flags | Qt::ItemIsEditable;
}

QVariant ExceptionDaysModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const captions[] = {"No", "Start Date", "End Date", "Description"};
    return QString::fromLatin1(captions[section]);
}

void ExceptionDaysModel::appendRow()
{
    const int row = rowCount();
    // The row count before insertion is the new row's index.
    beginInsertRows({}, row, row);
    rows_.emplace_back();
    endInsertRows();
}

void ExceptionDaysModel::removeRowAt(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows({}, row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
    // The numbers of the rows after it change.
    if (row < rowCount())
        emit dataChanged(index(row, No), index(rowCount() - 1, No));
}

void ExceptionDaysModel::refresh()
{
    // An empty reset makes views query rows and values afresh after the vector was replaced or
    // reordered.
    beginResetModel();
    endResetModel();
}

void ExceptionDaysModel::rowsRewritten()
{
    // Nothing is emitted for an empty table, because index(0, 0) would be invalid there.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

}  // namespace kilvar

/*
 * Presents a DetailTripsGrid as a read-only table of trips. The grid rows keep each trip's number,
 * car, type and hidden flag, while times, addresses, comments, map links and logged markings are
 * read from the DownloadManager store through readAll on each request. Rows are kept in record
 * order, and the display order is by trip number, ascending or descending. That order is mapped
 * through byId_, which exists only when the records are not already sorted by number, and through
 * displayRowOfRecord_; turned applies the descending flip. Every call that takes a display row
 * goes through recordAt, and every change notice goes through displayRowOf, so the two must stay
 * inverses of each other.
 */
#include "views/ui/DetailTripsModel.h"

#include "common/ui/DisplayTexts.h"
#include "sync/DownloadManager.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace kilvar {

namespace {

// One caption per column, in column order.
const std::array<const char*, DetailTripsModel::columnTotal> captions = {
    "No",          "Car ID", "Work",    "Personal",    "Start Date Time", "End Date Time", "Start Address",
    "End Address", "Map It", "Comment", "Car ID Edit", "Delete"};

QString qText(const std::string& text)
{
    // Stored texts are UTF-8; the size is passed, so embedded nulls do not cut the text short.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DetailTripsModel::DetailTripsModel(QObject* parent) : QAbstractTableModel(parent)
{
    // Sets the locale's formats before any grid exists, so no change signal is sent here.
    setLocale(QLocale());
}

int DetailTripsModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : static_cast<int>(grid_.size());
}

int DetailTripsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnTotal;
}

QString DetailTripsModel::displayText(std::size_t record, int column) const
{
    const DetailTripRow& row = grid_.rows[record];
    switch (column) {
    case NumberColumn:
        return QString::number(row.id);
    case CarIdColumn:
    case CarIdEditColumn:
        return QString::number(row.carId);
    case MilesColumn:
        return distanceText(row.distance, locale_);
    case StartTimeColumn:
    case EndTimeColumn: {
        // No store or no times for the record leaves both time cells empty.
        const std::optional<DateRange> times = localTimes(record);
        if (!times)
            return {};
        return dateTimeText(column == StartTimeColumn ? times->start : times->end, dateTimeFormat_);
    }
    case StartAddressColumn:
    case EndAddressColumn:
        // A hidden trip's address cells show privateText in place of the stored text.
        return row.hidden ? privateText() : qText(storedText(record, column));
    case CommentColumn:
        return qText(storedText(record, column));
    default:
        return {};
    }
}

QVariant DetailTripsModel::data(const QModelIndex& index, int role) const
{
    // index.row() is a display row; recordAt turns it into the record index used below.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const std::size_t record = recordAt(index.row());
    const DetailTripRow& row = grid_.rows[record];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(record, column);
    case Qt::ToolTipRole:
        return toolTip(record, column);
    case Qt::CheckStateRole:
        if (column == WorkColumn)
            return row.work ? Qt::Checked : Qt::Unchecked;
        if (column == DeleteColumn)
            return Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        // No, Car ID and the miles are right-aligned as numbers and the rest are left-aligned, all
        // at the top, where drawWrapped keeps the block centred anyway.
        if (column <= CarIdColumn || column == MilesColumn)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignTop);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignTop);
    case CommentRole:
        return qText(storedText(record, CommentColumn));
    case RecordRole:
        // Lets a view map a display row back to its record without knowing the current order.
        return static_cast<qulonglong>(record);
    case MapLinkRole:
        return mapLinkOfRecord(record);
    case PrivateRole:
        return row.hidden;
    case CorrectedRole:
        // Only the No cell reports a correction, so the delegate draws one mark per row.
        return column == NumberColumn && correctedFrom(record).has_value();
    default:
        return {};
    }
}

QString DetailTripsModel::toolTip(std::size_t record, int column) const
{
    const DetailTripRow& row = grid_.rows[record];
    switch (column) {
    case StartAddressColumn:
    case EndAddressColumn:
        // The tip repeats the full display text that the cell may cut, which for a hidden trip is
        // privateText.
        return displayText(record, column);
    case MapLinkColumn:
        return row.hidden ? noMapText() : QString();
    case NumberColumn:
    case CarIdColumn:
    case WorkColumn: {
        const std::optional<TripMarking> logged = correctedFrom(record);
        QString text = logged ? loggedText(*logged) : QString();
        if (column == WorkColumn)
            text += (text.isEmpty() ? QString() : QStringLiteral("\n")) + workBoxHint(row.work);
        return text;
    }
    default:
        return {};
    }
}

QString DetailTripsModel::loggedText(const TripMarking& logged)
{
    QString type = QStringLiteral("Personal");
    // Any tripType other than Work or PersonalHidden reads as Personal.
    if (logged.tripType == Work)
        type = QStringLiteral("Work");
    else if (logged.tripType == PersonalHidden)
        type = QStringLiteral("Personal with its places withheld");
    return QStringLiteral("The logger recorded this trip as %1, car %2.").arg(type).arg(logged.carId);
}

QVariant DetailTripsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and sections out of range get the base class's answer.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnTotal)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(captions[static_cast<std::size_t>(section)]);
    return {};
}

Qt::ItemFlags DetailTripsModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No cell is editable; clicks on the boxes and buttons are handled through the delegate's
    // signals.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

void DetailTripsModel::sort(int column, Qt::SortOrder order)
{
    // Only the No column sorts. Asking for the order already shown does nothing, and other columns
    // leave the order as it is.
    if (column != NumberColumn || order == order_)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the selection and the current cell, are noted by record before
    // the order changes. They are then moved to that record's new row, so the selection stays with
    // its trips.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::size_t> records;
    records.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        records.push_back(recordAt(index.row()));
    // order_ must change before rebuildOrder and displayRowOf run, since both read it.
    order_ = order;
    rebuildOrder();
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.push_back(this->index(displayRowOf(records[static_cast<std::size_t>(i)]), before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void DetailTripsModel::setGrid(DetailTripsGrid grid)
{
    beginResetModel();
    grid_ = std::move(grid);
    byId_.clear();
    // Records come in store order, which is normally already by trip number: then a record's place
    // in that order is the record itself, and no table is needed.
    const auto idLess = [](const DetailTripRow& a, const DetailTripRow& b) { return a.id < b.id; };
    if (!std::is_sorted(grid_.rows.begin(), grid_.rows.end(), idLess)) {
        byId_.resize(grid_.size());
        // byId_ becomes the record indices sorted by trip number, with stable_sort keeping equal
        // numbers in store order. For example, ids 7, 3, 5 give byId_ = 1, 2, 0.
        std::iota(byId_.begin(), byId_.end(), std::size_t{0});
        std::stable_sort(byId_.begin(), byId_.end(), [this, idLess](std::size_t a, std::size_t b) {
            return idLess(grid_.rows[a], grid_.rows[b]);
        });
    }
    // Rebuilt after byId_ and still inside the reset, so views see the new order only at
    // endResetModel.
    rebuildOrder();
    endResetModel();
}

void DetailTripsModel::setTripMarks(TripMarks marks)
{
    marks_ = std::move(marks);
    // An empty grid has no cells to signal, and index(0, 0) would be invalid there.
    if (!grid_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnTotal - 1),
                         {CorrectedRole, Qt::ToolTipRole});
}

std::optional<TripMarking> DetailTripsModel::correctedFrom(std::size_t record) const
{
    // No store, a record out of range or no marks at all means no correction, without reading the
    // store.
    if (store_ == nullptr || record >= grid_.size() || marks_.size() == 0)
        return std::nullopt;
    return store_->readAll([&](std::span<const Trip> trips) -> std::optional<TripMarking> {
        const Trip* trip = grid_.tripOf(record, trips);
        return trip != nullptr ? marks_.correctedFrom(*trip) : std::nullopt;
    });
}

void DetailTripsModel::showCorrections(const std::vector<std::size_t>& storeIndices)
{
    if (store_ == nullptr)
        return;
    for (const std::size_t storeIndex : storeIndices) {
        // Store indices of trips that are not in this grid are skipped.
        const std::optional<std::size_t> record = grid_.recordOfStoreIndex(storeIndex);
        if (!record)
            continue;
        DetailTripRow& row = grid_.rows[*record];
        // The row's car, type and hidden flag are refreshed from the trip in the store.
        store_->readAll([&](std::span<const Trip> trips) {
            if (const Trip* trip = grid_.tripOf(*record, trips)) {
                row.carId = trip->carId;
                row.work = trip->isWork();
                row.hidden = trip->isHidden();
            }
        });
        const int displayRow = displayRowOf(*record);
        // The whole row changes in every role, since the type and the hidden flag touch several
        // columns and tips.
        emit dataChanged(index(displayRow, 0), index(displayRow, columnTotal - 1));
    }
}

void DetailTripsModel::clear()
{
    // Clears through setGrid, so views receive the usual reset signals.
    setGrid({});
}

void DetailTripsModel::rebuildOrder()
{
    // Empty when byId_ is, which is the sorted case, where displayRowOf computes the row instead.
    displayRowOfRecord_.assign(byId_.size(), 0);
    const int count = static_cast<int>(byId_.size());
    for (int position = 0; position < count; ++position) {
        // For example, with 3 records in descending order, position 0 (the smallest number) goes
        // to row 2.
        const int row = order_ == Qt::AscendingOrder ? position : count - 1 - position;
        displayRowOfRecord_[byId_[static_cast<std::size_t>(position)]] = row;
    }
}

// A place in the ascending "No" order to the display row that shows it, and back: the same turn.
std::size_t DetailTripsModel::turned(std::size_t place) const
{
    // Its own inverse: with 5 records in descending order, place 1 and row 3 map to each other.
    return order_ == Qt::AscendingOrder ? place : grid_.size() - 1 - place;
}

std::size_t DetailTripsModel::recordAt(int displayRow) const
{
    const std::size_t place = turned(static_cast<std::size_t>(displayRow));
    // With byId_ empty the place is the record itself; otherwise byId_ maps the place to its
    // record.
    return byId_.empty() ? place : byId_[place];
}

int DetailTripsModel::displayRowOf(std::size_t record) const
{
    // The inverse of recordAt; when byId_ exists, the precomputed table answers directly.
    return byId_.empty() ? static_cast<int>(turned(record)) : displayRowOfRecord_[record];
}

QString DetailTripsModel::mapLinkAt(int displayRow) const
{
    if (displayRow < 0 || displayRow >= rowCount())
        return {};
    return mapLinkOfRecord(recordAt(displayRow));
}

QString DetailTripsModel::mapLinkOfRecord(std::size_t record) const
{
    if (store_ == nullptr)
        return {};
    // Empty without a store; otherwise the grid builds the link from the trip held in the store.
    return qText(store_->readAll([&](std::span<const Trip> trips) { return grid_.mapLink(record, trips); }));
}

bool DetailTripsModel::isPrivate(int displayRow) const
{
    // Rows out of range count as not private.
    return displayRow >= 0 && displayRow < rowCount() && grid_.rows[recordAt(displayRow)].hidden;
}

std::optional<Trip> DetailTripsModel::tripAt(int displayRow) const
{
    if (displayRow < 0 || displayRow >= rowCount() || store_ == nullptr)
        return std::nullopt;
    // Returns a copy of the trip, made inside readAll.
    return store_->readAll([&](std::span<const Trip> trips) -> std::optional<Trip> {
        const Trip* trip = grid_.tripOf(recordAt(displayRow), trips);
        return trip != nullptr ? std::optional<Trip>(*trip) : std::nullopt;
    });
}

bool DetailTripsModel::hasComment(int displayRow) const
{
    if (displayRow < 0 || displayRow >= rowCount() || store_ == nullptr)
        return false;
    return store_->readAll([&](std::span<const Trip> trips) {
        const Trip* trip = grid_.tripOf(recordAt(displayRow), trips);
        return trip != nullptr && !trip->comment.empty();
    });
}

std::vector<int> DetailTripsModel::displayRowsWithComment() const
{
    std::vector<int> rows;
    if (store_ == nullptr)
        return rows;
    // A single readAll covers the whole scan instead of one call per record.
    store_->readAll([&](std::span<const Trip> trips) {
        for (std::size_t record = 0; record < grid_.size(); ++record)
            if (const Trip* trip = grid_.tripOf(record, trips); trip != nullptr && !trip->comment.empty())
                rows.push_back(displayRowOf(record));
    });
    return rows;
}

std::optional<DateRange> DetailTripsModel::localTimes(std::size_t record) const
{
    if (store_ == nullptr)
        return std::nullopt;
    return store_->readAll([&](std::span<const Trip> trips) { return grid_.localTimes(record, trips); });
}

std::string DetailTripsModel::storedText(std::size_t record, int column) const
{
    if (store_ == nullptr)
        return {};
    return store_->readAll([&](std::span<const Trip> trips) {
        // Any column other than the comment is read as an address, and only StartAddressColumn
        // reads the start address.
        if (column == CommentColumn)
            return grid_.commentText(record, trips);
        return grid_.addressText(
            record, column == StartAddressColumn ? AddressField::start : AddressField::end, trips);
    });
}

void DetailTripsModel::showAddress(std::size_t storeIndex, AddressField field)
{
    const std::optional<std::size_t> record = grid_.recordOfStoreIndex(storeIndex);
    // A hidden trip shows privateText, so a new address there changes nothing on screen.
    if (!record || grid_.rows[*record].hidden)
        return;
    const int column = field == AddressField::start ? StartAddressColumn : EndAddressColumn;
    const QModelIndex cell = index(displayRowOf(*record), column);
    // Only the changed cell is signalled, for its display text and its tip.
    emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::ToolTipRole});
}

void DetailTripsModel::showComment(std::size_t record)
{
    if (record >= grid_.size())
        return;
    const int row = displayRowOf(record);
    // The whole row is signalled, because every cell of the row draws a slice of the comment
    // preview.
    emit dataChanged(index(row, 0), index(row, columnTotal - 1), {Qt::DisplayRole, CommentRole});
}

QString DetailTripsModel::cellText(std::size_t record, int column) const
{
    // Records out of range give an empty text instead of reading past the grid.
    if (record >= grid_.size())
        return {};
    return displayText(record, column);
}

void DetailTripsModel::setLocale(const QLocale& locale)
{
    locale_ = locale;
    // The date-time format is worked out once per locale, not once per cell.
    dateTimeFormat_ = userDateTimeFormat(locale);
    if (!grid_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnTotal - 1), {Qt::DisplayRole});
}

}  // namespace kilvar

#pragma once

#include "common/ui/DisplayTexts.h"
#include "views/DetailTrips.h"
#include "views/TripCorrections.h"

#include <QAbstractTableModel>
#include <QLocale>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace kilvar {

class DownloadManager;

// The records of the detail trips grid (DetailTripMapTable) in the order the "No" column shows
// them: descending at start, newest trip on top. No other column sorts, and nothing is edited here:
// a trip's type and car are corrected in the data file, and the grid then shows what it holds.
class DetailTripsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        NumberColumn,
        CarIdColumn,
        WorkColumn,
        MilesColumn,
        StartTimeColumn,
        EndTimeColumn,
        StartAddressColumn,
        EndAddressColumn,
        MapLinkColumn,
        CommentColumn,    // shown as the preview line under each row
        CarIdEditColumn,  // "Car ID Edit", hidden unless chosen in "Trips Edit Options"; nothing reads it
        DeleteColumn,     // "Delete" check boxes, likewise
        columnTotal
    };
    enum Role {
        CommentRole = Qt::UserRole + 1,  // the row's comment, for the preview line
        RecordRole,                      // the grid record the row shows
        MapLinkRole,
        PrivateRole,    // a PersonalHidden trip: its places are withheld and it has no map
        CorrectedRole,  // the user corrected the trip's type or car: the "No" cell shows a mark
    };

    // What a PersonalHidden trip shows in its address cells.
    static QString privateText() { return QStringLiteral("Private"); }
    // Why its Map It button is disabled.
    static QString noMapText()
    {
        return QStringLiteral("A private trip has no map: the logger withheld its places.");
    }

    explicit DetailTripsModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the "No" column sorts; other columns leave the order as it is.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // What the logger recorded, for the trips the user corrected: "The logger recorded this trip as
    // Personal, car 2."; empty for a trip as the logger recorded it.
    static QString loggedText(const TripMarking& logged);
    // What a click on the Work box does.
    static QString workBoxHint(bool work)
    {
        return work ? QStringLiteral("Click to mark this trip Personal.")
                    : QStringLiteral("Click to mark this trip Work.");
    }

    // The trips the grid is filled from: they give the address and comment cells and the map links.
    // Without a store those are empty.
    void setTripStore(const DownloadManager* store) { store_ = store; }
    void setGrid(DetailTripsGrid grid);
    // What the logger recorded for the corrected trips; the rows show their marks.
    void setTripMarks(TripMarks marks);
    const TripMarks& tripMarks() const { return marks_; }
    // The marks take what a correction changed; showCorrections then shows the rows.
    void takeCorrection(const CorrectionResult& result) { marks_.take(result); }
    void clear();
    const DetailTripsGrid& grid() const { return grid_; }
    std::size_t recordCount() const { return grid_.size(); }
    Qt::SortOrder sortOrder() const { return order_; }

    // The record shown in a display row, found through the "No" sort.
    std::size_t recordAt(int displayRow) const;
    int displayRowOf(std::size_t record) const;
    // The map link of the record shown in a display row; empty outside the grid.
    QString mapLinkAt(int displayRow) const;
    bool isPrivate(int displayRow) const;
    // The trip of the record shown in a display row, as the store holds it.
    std::optional<Trip> tripAt(int displayRow) const;
    bool hasComment(int displayRow) const;
    // The display rows whose trips have a comment, in no particular order.
    std::vector<int> displayRowsWithComment() const;

    // The store's trip got an address: the cell of the row that lists the trip, if one does, shows it.
    void showAddress(std::size_t storeIndex, AddressField field);
    // The store's trips at these indices were corrected: the rows that list them show their type,
    // car and mark as the store holds them now.
    void showCorrections(const std::vector<std::size_t>& storeIndices);
    // What the logger recorded for the record's trip, when the user has corrected it.
    std::optional<TripMarking> correctedFrom(std::size_t record) const;
    // The record's trip got a comment in the store: its preview line shows it.
    void showComment(std::size_t record);

    // The text a cell of the record shows.
    QString cellText(std::size_t record, int column) const;
    // The UTF-8 text of the record's address or comment cell, read from its trip in the store (a
    // PersonalHidden trip's address cells show "Private" instead).
    std::string storedText(std::size_t record, int column) const;

    // Dates and numbers follow this locale (the user's by default).
    void setLocale(const QLocale& locale);
    const LocalDateTimeFormat& dateTimeFormat() const { return dateTimeFormat_; }
    const QLocale& locale() const { return locale_; }

private:
    QString displayText(std::size_t record, int column) const;
    std::optional<DateRange> localTimes(std::size_t record) const;
    QString mapLinkOfRecord(std::size_t record) const;
    QString toolTip(std::size_t record, int column) const;
    void rebuildOrder();

    DetailTripsGrid grid_;
    const DownloadManager* store_ = nullptr;
    TripMarks marks_;
    Qt::SortOrder order_ = Qt::DescendingOrder;
    std::size_t turned(std::size_t place) const;

    std::vector<std::size_t> byId_;        // records by ascending "No"; empty when that is record order
    std::vector<int> displayRowOfRecord_;  // the inverse, for the current order
    QLocale locale_;
    LocalDateTimeFormat dateTimeFormat_;
};

}  // namespace kilvar

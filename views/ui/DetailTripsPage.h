#pragma once

#include "views/DetailTrips.h"

#include <QDate>
#include <QKeySequence>
#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QContextMenuEvent;
class QMenu;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;

namespace kilvar {

class DetailTripsDelegate;
class DetailTripsModel;
class FlowLayout;
class MapArea;
class RangeDatePicker;

// The "Detail Trips / Maps" page (MapTab): the tool row, the trips grid and the map view under
// it. Its buttons say what the user asked for through signals; the handlers live in
// DetailTripsView.
class DetailTripsPage : public QWidget {
    Q_OBJECT

public:
    static QString caption() { return QStringLiteral("Detail Trips / Maps"); }
    // The address columns share the width the other columns leave. A row has as many text lines as
    // an address of this many characters needs there (at most maxTextLines)...
    static constexpr int typicalAddressCharacters = 56;
    static constexpr int maxTextLines = 3;
    // ...and below this many characters per line the grid scrolls sideways.
    static constexpr int narrowestAddressCharacters = 10;

    // A car the "Car" menu of the grid offers: its number and how the logger's list names it.
    struct CarChoice {
        std::int32_t id = 0;
        QString name;  // "1. FORD Focus"
    };
    using CarChoices = std::function<std::vector<CarChoice>()>;

    static QString markWorkText() { return QStringLiteral("Mark as &Work"); }
    static QString markPersonalText() { return QStringLiteral("Mark as &Personal"); }
    static QString carMenuText() { return QStringLiteral("&Car"); }
    // The keys of "Mark as Work" / "Mark as Personal" while the grid has the focus.
    static QKeySequence markKeys() { return QKeySequence(Qt::CTRL | Qt::Key_M); }

    explicit DetailTripsPage(QWidget* parent = nullptr);

    DetailTripsModel& model() const { return *model_; }
    MapArea& mapArea() const { return *mapArea_; }

    // The tool row as Grid reads it, with the offset of GMTOffsetGrid.
    TripFilter filter(int gmtOffsetIndex) const;
    // Run's range, both pickers unchecked.
    void setDateRange(const DateRange& range);
    // The latest dates the start and the end picker accept.
    void setLatestDates(const QDate& start, const QDate& end);

    void setGridEnabled(bool enabled);
    void setAddressesEnabled(bool enabled);
    void setPrintEnabled(bool enabled);
    void setExportEnabled(bool enabled);
    void setCommentEnabled(bool enabled);
    void clearSelection();
    // The record of the grid's current row; none without one.
    std::optional<std::size_t> focusedRecord() const;
    // The records of the selected rows, in display order; the current row's alone when none is
    // selected.
    std::vector<std::size_t> selectedRecords() const;
    // The records a command on this display row acts on: the selected rows when the row is among
    // them, else the row alone.
    std::vector<std::size_t> recordsFor(int displayRow) const;
    // The cars the "Car" menu offers: the logger's list; cars the listed trips have that the list
    // does not name are offered by their number.
    void setCarChoices(CarChoices choices) { carChoices_ = std::move(choices); }
    // The grid's context menu for the rows a command on this display row acts on: "Mark as Work" or
    // "Mark as Personal", and "Car" with the cars. Made again for each showing.
    QMenu* contextMenuFor(int displayRow);

    // The "Personal" and "Work" filter boxes.
    bool showsPersonal() const;
    bool showsWork() const;
    void setTripTypesShown(bool personal, bool work);
    // The heights of the grid and the map as the user left them; those restored while the page
    // has not been shown yet. Restored heights that leave either part too small are not taken.
    std::vector<int> splitSizes() const;
    void restoreSplitSizes(const std::vector<int>& sizes);
    // The text lines every row has at the grid's present width.
    int textLines() const { return textLines_; }
    // A line shown across an empty grid ("No trips match the filter"); empty for none.
    void setEmptyGridText(const QString& text);
    QString emptyGridText() const;

    // Map It: opens the map of the record shown in this display row; for a private trip, or one
    // without a route, the map area tells why there is none.
    void openMapOfRow(int displayRow);

    // The grid's "Car ID Edit" and "Delete" columns, as "Trips Edit Options" chooses them.
    void showEditColumns(bool carIdEdit, bool deleteTrips);

signals:
    void gridClicked();       // "Grid"
    void addressesClicked();  // "Addresses"
    void printClicked();      // "Print..."
    void exportClicked();     // "Export..."
    void commentClicked();    // "Add/Edit Comment"
    void editTripsClicked();  // "Edit Trips"
    // The Map It button of a display row.
    void mapItClicked(int displayRow);
    // A cell was double-clicked, or Enter pressed on a row: the comment dialog's way in.
    void commentRequested(std::size_t record);
    // The trips of these records are to be marked Work (or Personal): the Work box, the context
    // menu and Ctrl+M.
    void markRequested(const std::vector<std::size_t>& records, bool work);
    // The trips of these records are to be given this car: the context menu's "Car".
    void carRequested(const std::vector<std::size_t>& records, std::int32_t carId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildToolRow(FlowLayout* row);
    void buildGrid();
    // The widths the columns' contents need in the grid's font.
    void measureColumns();
    // Columns at their contents' widths, the address columns sharing the rest, and the rows as many
    // lines high as the addresses need there.
    void fitColumns();
    void setTextLines(int lines);
    void updateRowHeights();
    void updateRowHeights(int firstRow, int lastRow);
    int splitMinimum(int part) const;
    void placeEmptyGridText();
    void showPlaceholderColour();
    void startCalendarClosed();
    void endCalendarClosed();
    void headerSortChanged(int column, Qt::SortOrder order);
    void buildCorrectionCommands();
    // Work when any of the records' trips is not Work: the command marks them all alike.
    bool marksWork(const std::vector<std::size_t>& records) const;
    void fillCarMenu(QMenu& menu, const std::vector<std::size_t>& records);
    void showContextMenu(const QContextMenuEvent& event);
    std::vector<CarChoice> carChoices() const;

    QPushButton* printButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    RangeDatePicker* startDatePicker_ = nullptr;
    RangeDatePicker* endDatePicker_ = nullptr;
    QCheckBox* personalCheck_ = nullptr;
    QCheckBox* workCheck_ = nullptr;
    QPushButton* gridButton_ = nullptr;
    QPushButton* addressesButton_ = nullptr;
    QPushButton* commentButton_ = nullptr;
    QPushButton* editTripsButton_ = nullptr;  // "Edit Trips", created hidden and never shown
    QTableView* tripsTable_ = nullptr;
    QLabel* emptyGridLabel_ = nullptr;
    QSplitter* splitter_ = nullptr;  // the grid above, the map below
    DetailTripsModel* model_ = nullptr;
    DetailTripsDelegate* delegate_ = nullptr;
    MapArea* mapArea_ = nullptr;
    QAction* markAction_ = nullptr;  // Ctrl+M on the grid: the selected rows
    QMenu* contextMenu_ = nullptr;
    CarChoices carChoices_;

    std::vector<int> contentWidths_;  // by column
    int twoLineDateWidth_ = 0;        // a date-time column whose time goes under its date
    int textLines_ = 1;
    bool shown_ = false;
    std::vector<int> restoredSplit_;
};

}  // namespace kilvar

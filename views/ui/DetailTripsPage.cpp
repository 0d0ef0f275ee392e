#include "views/ui/DetailTripsPage.h"

#include "views/ui/DetailTripsDelegate.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/MapArea.h"
#include "views/ui/RangeDatePicker.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

namespace kilvar {

namespace {

QPushButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(true);
    return box;
}

}  // namespace

DetailTripsPage::DetailTripsPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("MapTab"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(4, 4, 4, 4);
    auto* row = new QHBoxLayout;
    buildToolRow(row);
    page->addLayout(row);

    buildGrid();
    mapArea_ = new MapArea(this);
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("MapSplitter"));
    splitter_->addWidget(tripsTable_);
    splitter_->addWidget(mapArea_);
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    splitter_->setChildrenCollapsible(false);
    page->addWidget(splitter_, 1);
}

void DetailTripsPage::buildToolRow(QHBoxLayout* row)
{
    printButton_ = toolButton(this, "PrintSpeedButton1", QStringLiteral("Print..."), {});
    exportButton_ = toolButton(this, "SaveToCSVSpeedButton", QStringLiteral("Export..."), {});
    printButton_->setEnabled(false);
    exportButton_->setEnabled(false);
    startDatePicker_ = new RangeDatePicker(this);
    startDatePicker_->setObjectName(QStringLiteral("StartDateRangeFromTop"));
    endDatePicker_ = new RangeDatePicker(this);
    endDatePicker_->setObjectName(QStringLiteral("EndDateRangeFromTop"));
    personalCheck_ = checkBox(this, "ShowPersonalGridMapMiles", QStringLiteral("Personal"));
    workCheck_ = checkBox(this, "ShowWorkGridMapMiles", QStringLiteral("Work"));
    gridButton_ =
        toolButton(this, "RefreshGridRangeButton", QStringLiteral("Grid"),
                   QStringLiteral("Refresh / filter the grid based on the Data Range and Trip Type"));
    addressesButton_ = toolButton(this, "RefreshGridAddressButton", QStringLiteral("Addresses"),
                                  QStringLiteral("Refresh / Recalculates the address for trips."));
    commentButton_ = toolButton(this, "AddEditCommentButton", QStringLiteral("Add/Edit Comment"),
                                QStringLiteral("Add or Edit a comment for the highlighted trip."));
    commentButton_->setEnabled(false);
    editTripsButton_ = toolButton(this, "EditTripsButton", QStringLiteral("Edit Trips"), {});
    editTripsButton_->setVisible(false);

    for (QWidget* widget : std::initializer_list<QWidget*>{
             printButton_, exportButton_, startDatePicker_, endDatePicker_, personalCheck_, workCheck_,
             gridButton_, addressesButton_, commentButton_, editTripsButton_})
        row->addWidget(widget);
    row->addStretch(1);

    connect(startDatePicker_, &RangeDatePicker::calendarClosed, this, &DetailTripsPage::startCalendarClosed);
    connect(endDatePicker_, &RangeDatePicker::calendarClosed, this, &DetailTripsPage::endCalendarClosed);
}

void DetailTripsPage::buildGrid()
{
    model_ = new DetailTripsModel(this);
    delegate_ = new DetailTripsDelegate(this);
    tripsTable_ = new QTableView(this);
    tripsTable_->setObjectName(QStringLiteral("DetailTripMapTable"));
    tripsTable_->setModel(model_);
    tripsTable_->setItemDelegate(delegate_);
    for (const int column :
         {DetailTripsModel::CommentColumn, DetailTripsModel::CarIdEditColumn, DetailTripsModel::DeleteColumn})
        tripsTable_->setColumnHidden(column, true);
    tripsTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    tripsTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    tripsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tripsTable_->setShowGrid(false);
    tripsTable_->setWordWrap(true);
    tripsTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tripsTable_->verticalHeader()->hide();
    tripsTable_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tripsTable_->verticalHeader()->setDefaultSectionSize(DetailTripsDelegate::rowHeight(font()));

    QHeaderView* header = tripsTable_->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(DetailTripsModel::NumberColumn, Qt::DescendingOrder);
    const QFontMetrics metrics(font());
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("00/00/0000 00:00:00 PM")) + 12;
    const std::pair<int, int> widths[] = {
        {DetailTripsModel::NumberColumn, metrics.horizontalAdvance(QStringLiteral("000000")) + 24},
        {DetailTripsModel::CarIdColumn, metrics.horizontalAdvance(QStringLiteral("Car ID")) + 24},
        {DetailTripsModel::WorkColumn, metrics.horizontalAdvance(QStringLiteral("Work")) + 24},
        {DetailTripsModel::MilesColumn, metrics.horizontalAdvance(QStringLiteral("00,000.0")) + 24},
        {DetailTripsModel::StartTimeColumn, dateWidth},
        {DetailTripsModel::EndTimeColumn, dateWidth},
        {DetailTripsModel::MapLinkColumn, 70},
    };
    for (const auto& [column, width] : widths) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, width);
    }
    // The address columns take the rest, so the columns always fit the width.
    header->setSectionResizeMode(DetailTripsModel::StartAddressColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(DetailTripsModel::EndAddressColumn, QHeaderView::Stretch);

    connect(header, &QHeaderView::sortIndicatorChanged, this, &DetailTripsPage::headerSortChanged);
    connect(delegate_, &DetailTripsDelegate::mapItClicked, this,
            [this](const QModelIndex& index) { openMapOfRow(index.row()); });
    connect(tripsTable_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit recordDoubleClicked(model_->recordAt(index.row()));
    });
}

// Only "No" sorts: a click on another header puts the indicator back.
void DetailTripsPage::headerSortChanged(int column, Qt::SortOrder order)
{
    if (column != DetailTripsModel::NumberColumn) {
        const QSignalBlocker blocker(tripsTable_->horizontalHeader());
        tripsTable_->horizontalHeader()->setSortIndicator(DetailTripsModel::NumberColumn,
                                                          model_->sortOrder());
        return;
    }
    model_->sort(column, order);
}

void DetailTripsPage::showEditColumns(bool carIdEdit, bool deleteTrips)
{
    tripsTable_->setColumnHidden(DetailTripsModel::CarIdEditColumn, !carIdEdit);
    tripsTable_->setColumnHidden(DetailTripsModel::DeleteColumn, !deleteTrips);
}

TripFilter DetailTripsPage::filter(int gmtOffsetIndex) const
{
    TripFilter filter;
    filter.start = startDatePicker_->value();
    filter.end = endDatePicker_->value();
    filter.personal = personalCheck_->isChecked();
    filter.work = workCheck_->isChecked();
    filter.gmtOffsetIndex = gmtOffsetIndex;
    return filter;
}

void DetailTripsPage::setDateRange(const DateRange& range)
{
    startDatePicker_->setValue({range.start, false});
    endDatePicker_->setValue({range.end, false});
}

void DetailTripsPage::openMapOfRow(int displayRow)
{
    if (displayRow < 0 || displayRow >= model_->rowCount())
        return;
    mapArea_->openLink(model_->mapLinkAt(displayRow));
}

void DetailTripsPage::startCalendarClosed()
{
    DatePicker start = startDatePicker_->value();
    DatePicker end = endDatePicker_->value();
    startPickerClosed(start, end);
    endDatePicker_->setValue(end);
}

void DetailTripsPage::endCalendarClosed()
{
    DatePicker start = startDatePicker_->value();
    DatePicker end = endDatePicker_->value();
    endPickerClosed(start, end);
    startDatePicker_->setValue(start);
}

}  // namespace kilvar

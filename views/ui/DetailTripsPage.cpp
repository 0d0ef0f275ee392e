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
    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(DetailTripMapTable);
    splitter->addWidget(mapArea_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);
    page->addWidget(splitter, 1);
}

void DetailTripsPage::buildToolRow(QHBoxLayout* row)
{
    PrintSpeedButton1 = toolButton(this, "PrintSpeedButton1", QStringLiteral("Print..."), {});
    SaveToCSVSpeedButton = toolButton(this, "SaveToCSVSpeedButton", QStringLiteral("Export..."), {});
    PrintSpeedButton1->setEnabled(false);
    SaveToCSVSpeedButton->setEnabled(false);
    StartDateRangeFromTop = new RangeDatePicker(this);
    StartDateRangeFromTop->setObjectName(QStringLiteral("StartDateRangeFromTop"));
    EndDateRangeFromTop = new RangeDatePicker(this);
    EndDateRangeFromTop->setObjectName(QStringLiteral("EndDateRangeFromTop"));
    ShowPersonalGridMapMiles = checkBox(this, "ShowPersonalGridMapMiles", QStringLiteral("Personal"));
    ShowWorkGridMapMiles = checkBox(this, "ShowWorkGridMapMiles", QStringLiteral("Work"));
    RefreshGridRangeButton =
        toolButton(this, "RefreshGridRangeButton", QStringLiteral("Grid"),
                   QStringLiteral("Refresh / filter the grid based on the Data Range and Trip Type"));
    RefreshGridAddressButton = toolButton(this, "RefreshGridAddressButton", QStringLiteral("Addresses"),
                                          QStringLiteral("Refresh / Recalculates the address for trips."));
    AddEditCommentButton = toolButton(this, "AddEditCommentButton", QStringLiteral("Add/Edit Comment"),
                                      QStringLiteral("Add or Edit a comment for the highlighted trip."));
    AddEditCommentButton->setEnabled(false);

    for (QWidget* widget : std::initializer_list<QWidget*>{
             PrintSpeedButton1, SaveToCSVSpeedButton, StartDateRangeFromTop, EndDateRangeFromTop,
             ShowPersonalGridMapMiles, ShowWorkGridMapMiles, RefreshGridRangeButton, RefreshGridAddressButton,
             AddEditCommentButton})
        row->addWidget(widget);
    row->addStretch(1);

    connect(StartDateRangeFromTop, &RangeDatePicker::calendarClosed, this,
            &DetailTripsPage::StartDateRangeFromTopCloseUp);
    connect(EndDateRangeFromTop, &RangeDatePicker::calendarClosed, this,
            &DetailTripsPage::EndDateRangeFromTopCloseUp);
}

void DetailTripsPage::buildGrid()
{
    model_ = new DetailTripsModel(this);
    delegate_ = new DetailTripsDelegate(this);
    DetailTripMapTable = new QTableView(this);
    DetailTripMapTable->setObjectName(QStringLiteral("DetailTripMapTable"));
    DetailTripMapTable->setModel(model_);
    DetailTripMapTable->setItemDelegate(delegate_);
    DetailTripMapTable->setColumnHidden(DetailTripsModel::DetailTripMapTableCommentCol, true);
    DetailTripMapTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    DetailTripMapTable->setSelectionMode(QAbstractItemView::SingleSelection);
    DetailTripMapTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DetailTripMapTable->setShowGrid(false);
    DetailTripMapTable->setWordWrap(true);
    DetailTripMapTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DetailTripMapTable->verticalHeader()->hide();
    DetailTripMapTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DetailTripMapTable->verticalHeader()->setDefaultSectionSize(DetailTripsDelegate::rowHeight(font()));

    QHeaderView* header = DetailTripMapTable->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(DetailTripsModel::cxGrid1TableViewTripIndexCol, Qt::DescendingOrder);
    const QFontMetrics metrics(font());
    const int dateWidth = metrics.horizontalAdvance(QStringLiteral("00/00/0000 00:00:00 PM")) + 12;
    const std::pair<int, int> widths[] = {
        {DetailTripsModel::cxGrid1TableViewTripIndexCol,
         metrics.horizontalAdvance(QStringLiteral("000000")) + 24},
        {DetailTripsModel::DetailTripMapTableCarIdCol,
         metrics.horizontalAdvance(QStringLiteral("Car ID")) + 24},
        {DetailTripsModel::cxGrid1TableViewWorkCol, metrics.horizontalAdvance(QStringLiteral("Work")) + 24},
        {DetailTripsModel::cxGrid1TableViewMilesCol,
         metrics.horizontalAdvance(QStringLiteral("00,000.0")) + 24},
        {DetailTripsModel::cxGrid1TableViewStartTimeCol, dateWidth},
        {DetailTripsModel::cxGrid1TableViewEndTimeCol, dateWidth},
        {DetailTripsModel::cxGrid1TableViewMapViewLinkCol, 70},
    };
    for (const auto& [column, width] : widths) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, width);
    }
    // The address columns take the rest, so the columns always fit the width.
    header->setSectionResizeMode(DetailTripsModel::cxGrid1TableViewStartAdrCol, QHeaderView::Stretch);
    header->setSectionResizeMode(DetailTripsModel::cxGrid1TableViewEndAdrCol, QHeaderView::Stretch);

    connect(header, &QHeaderView::sortIndicatorChanged, this, &DetailTripsPage::headerSortChanged);
    connect(delegate_, &DetailTripsDelegate::mapItClicked, this, [this](const QModelIndex& index) {
        cxGrid1TableViewMapViewLinkColGetPropertiesForEdit(index.row());
    });
    connect(DetailTripMapTable, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit recordDoubleClicked(model_->recordAt(index.row()));
    });
}

// Only "No" sorts: a click on another header puts the indicator back.
void DetailTripsPage::headerSortChanged(int column, Qt::SortOrder order)
{
    if (column != DetailTripsModel::cxGrid1TableViewTripIndexCol) {
        const QSignalBlocker blocker(DetailTripMapTable->horizontalHeader());
        DetailTripMapTable->horizontalHeader()->setSortIndicator(
            DetailTripsModel::cxGrid1TableViewTripIndexCol, model_->sortOrder());
        return;
    }
    model_->sort(column, order);
}

TripFilter DetailTripsPage::filter(int gmtOffsetIndex) const
{
    TripFilter filter;
    filter.start = StartDateRangeFromTop->value();
    filter.end = EndDateRangeFromTop->value();
    filter.personal = ShowPersonalGridMapMiles->isChecked();
    filter.work = ShowWorkGridMapMiles->isChecked();
    filter.gmtOffsetIndex = gmtOffsetIndex;
    return filter;
}

void DetailTripsPage::setDateRange(const DateRange& range)
{
    StartDateRangeFromTop->setValue({range.start, false});
    EndDateRangeFromTop->setValue({range.end, false});
}

void DetailTripsPage::cxGrid1TableViewMapViewLinkColGetPropertiesForEdit(int displayRow)
{
    if (displayRow < 0 || displayRow >= model_->rowCount())
        return;
    mapArea_->openLink(model_->mapLinkAt(displayRow));
}

void DetailTripsPage::StartDateRangeFromTopCloseUp()
{
    DatePicker start = StartDateRangeFromTop->value();
    DatePicker end = EndDateRangeFromTop->value();
    startPickerClosed(start, end);
    EndDateRangeFromTop->setValue(end);
}

void DetailTripsPage::EndDateRangeFromTopCloseUp()
{
    DatePicker start = StartDateRangeFromTop->value();
    DatePicker end = EndDateRangeFromTop->value();
    endPickerClosed(start, end);
    StartDateRangeFromTop->setValue(start);
}

}  // namespace kilvar

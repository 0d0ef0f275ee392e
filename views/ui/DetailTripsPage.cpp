#include "views/ui/DetailTripsPage.h"

#include "common/ui/DisplayTexts.h"
#include "common/ui/FlowLayout.h"
#include "views/ui/DetailTripsDelegate.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/MapArea.h"
#include "views/ui/RangeDatePicker.h"

#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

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
    auto* row = new FlowLayout;
    row->setSpacing(6);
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

// The tool row wraps where the page is narrow, so that no caption is cut.
void DetailTripsPage::buildToolRow(FlowLayout* row)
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

    connect(printButton_, &QPushButton::clicked, this, &DetailTripsPage::printClicked);
    connect(exportButton_, &QPushButton::clicked, this, &DetailTripsPage::exportClicked);
    connect(gridButton_, &QPushButton::clicked, this, &DetailTripsPage::gridClicked);
    connect(addressesButton_, &QPushButton::clicked, this, &DetailTripsPage::addressesClicked);
    connect(commentButton_, &QPushButton::clicked, this, &DetailTripsPage::commentClicked);
    connect(editTripsButton_, &QPushButton::clicked, this, &DetailTripsPage::editTripsClicked);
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
    tripsTable_->setWordWrap(false);
    tripsTable_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    tripsTable_->verticalHeader()->hide();
    tripsTable_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    tripsTable_->verticalHeader()->setDefaultSectionSize(DetailTripsDelegate::rowHeight(font(), false));

    QHeaderView* header = tripsTable_->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(DetailTripsModel::NumberColumn, Qt::DescendingOrder);
    header->setStretchLastSection(false);
    const QFontMetrics metrics(font());
    // The widest date-time of the user's format, whose hours have two digits in the afternoon.
    const int dateWidth =
        metrics.horizontalAdvance(dateTimeText(*encodeDateTime(2013, 12, 28, 22, 58, 58), QLocale())) + 16;
    const std::pair<int, int> widths[] = {
        {DetailTripsModel::NumberColumn, metrics.horizontalAdvance(QStringLiteral("000000")) + 24},
        {DetailTripsModel::CarIdColumn, metrics.horizontalAdvance(QStringLiteral("Car ID")) + 24},
        {DetailTripsModel::WorkColumn, metrics.horizontalAdvance(QStringLiteral("Work")) + 24},
        {DetailTripsModel::MilesColumn, metrics.horizontalAdvance(QStringLiteral("Personal")) + 24},
        {DetailTripsModel::StartTimeColumn, dateWidth},
        {DetailTripsModel::EndTimeColumn, dateWidth},
        {DetailTripsModel::MapLinkColumn, DetailTripsDelegate::mapItButtonWidth(font()) + 12},
    };
    for (const auto& [column, width] : widths) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        header->resizeSection(column, width);
    }
    header->setSectionResizeMode(DetailTripsModel::StartAddressColumn, QHeaderView::Interactive);
    header->setSectionResizeMode(DetailTripsModel::EndAddressColumn, QHeaderView::Interactive);
    tripsTable_->viewport()->installEventFilter(this);

    emptyGridLabel_ = new QLabel(tripsTable_->viewport());
    emptyGridLabel_->setObjectName(QStringLiteral("emptyGridText"));
    emptyGridLabel_->setAlignment(Qt::AlignCenter);
    emptyGridLabel_->setForegroundRole(QPalette::PlaceholderText);
    emptyGridLabel_->hide();

    connect(header, &QHeaderView::sortIndicatorChanged, this, &DetailTripsPage::headerSortChanged);
    connect(delegate_, &DetailTripsDelegate::mapItClicked, this,
            [this](const QModelIndex& index) { emit mapItClicked(index.row()); });
    connect(tripsTable_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid())
            emit recordDoubleClicked(model_->recordAt(index.row()));
    });
    const auto gridChanged = [this] {
        updateRowHeights();
        placeEmptyGridText();
    };
    connect(model_, &QAbstractItemModel::modelReset, this, gridChanged);
    connect(model_, &QAbstractItemModel::layoutChanged, this, gridChanged);
}

bool DetailTripsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tripsTable_->viewport() && event->type() == QEvent::Resize) {
        fitAddressColumns();
        placeEmptyGridText();
    }
    return QWidget::eventFilter(watched, event);
}

// The address columns share the width the other columns leave; below their minimum the grid
// scrolls sideways rather than cut the addresses to a few letters.
void DetailTripsPage::fitAddressColumns()
{
    QHeaderView* header = tripsTable_->horizontalHeader();
    int others = 0;
    for (int column = 0; column < DetailTripsModel::columnTotal; ++column) {
        if (column != DetailTripsModel::StartAddressColumn && column != DetailTripsModel::EndAddressColumn &&
            !header->isSectionHidden(column))
            others += header->sectionSize(column);
    }
    const int minimum = QFontMetrics(font()).averageCharWidth() * addressColumnCharacters;
    const int each = std::max(minimum, (tripsTable_->viewport()->width() - others) / 2);
    header->resizeSection(DetailTripsModel::StartAddressColumn, each);
    header->resizeSection(DetailTripsModel::EndAddressColumn, each);
}

// A row is as tall as what it shows: one line, and a second for a comment's preview.
void DetailTripsPage::updateRowHeights()
{
    QHeaderView* rows = tripsTable_->verticalHeader();
    const int plain = DetailTripsDelegate::rowHeight(font(), false);
    const int withComment = DetailTripsDelegate::rowHeight(font(), true);
    const int count = model_->rowCount();
    for (int row = 0; row < count; ++row)
        if (rows->sectionSize(row) != plain && !model_->hasComment(row))
            rows->resizeSection(row, plain);
    for (const int row : model_->displayRowsWithComment())
        rows->resizeSection(row, withComment);
}

void DetailTripsPage::setEmptyGridText(const QString& text)
{
    emptyGridLabel_->setText(text);
    placeEmptyGridText();
}

QString DetailTripsPage::emptyGridText() const
{
    return emptyGridLabel_->text();
}

void DetailTripsPage::placeEmptyGridText()
{
    emptyGridLabel_->setGeometry(tripsTable_->viewport()->rect());
    emptyGridLabel_->setVisible(!emptyGridLabel_->text().isEmpty() && model_->rowCount() == 0);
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

void DetailTripsPage::setLatestDates(const QDate& start, const QDate& end)
{
    startDatePicker_->setLatestDate(start);
    endDatePicker_->setLatestDate(end);
}

void DetailTripsPage::setGridEnabled(bool enabled)
{
    gridButton_->setEnabled(enabled);
}

void DetailTripsPage::setAddressesEnabled(bool enabled)
{
    addressesButton_->setEnabled(enabled);
}

void DetailTripsPage::clearSelection()
{
    tripsTable_->clearSelection();
}

void DetailTripsPage::setPrintEnabled(bool enabled)
{
    printButton_->setEnabled(enabled);
}

void DetailTripsPage::setExportEnabled(bool enabled)
{
    exportButton_->setEnabled(enabled);
}

void DetailTripsPage::setCommentEnabled(bool enabled)
{
    commentButton_->setEnabled(enabled);
}

std::optional<std::size_t> DetailTripsPage::focusedRecord() const
{
    const QModelIndex focused = tripsTable_->currentIndex();
    if (!focused.isValid())
        return std::nullopt;
    return model_->recordAt(focused.row());
}

bool DetailTripsPage::showsPersonal() const
{
    return personalCheck_->isChecked();
}

bool DetailTripsPage::showsWork() const
{
    return workCheck_->isChecked();
}

void DetailTripsPage::setTripTypesShown(bool personal, bool work)
{
    personalCheck_->setChecked(personal);
    workCheck_->setChecked(work);
}

std::vector<int> DetailTripsPage::splitSizes() const
{
    const QList<int> sizes = splitter_->sizes();
    // A page never laid out has no heights yet.
    if (sizes.contains(0))
        return {};
    return {sizes.begin(), sizes.end()};
}

void DetailTripsPage::restoreSplitSizes(const std::vector<int>& sizes)
{
    if (static_cast<int>(sizes.size()) == splitter_->count() && !std::count(sizes.begin(), sizes.end(), 0))
        splitter_->setSizes(QList<int>(sizes.begin(), sizes.end()));
}

std::vector<int> DetailTripsPage::columnWidths() const
{
    const QHeaderView* header = tripsTable_->horizontalHeader();
    std::vector<int> widths;
    for (int column = 0; column < header->count(); ++column)
        widths.push_back(header->sectionSize(column));
    return widths;
}

// Columns the user sizes get their widths back; the address columns share what is left.
void DetailTripsPage::restoreColumnWidths(const std::vector<int>& widths)
{
    QHeaderView* header = tripsTable_->horizontalHeader();
    const int columns = std::min(header->count(), static_cast<int>(widths.size()));
    for (int column = 0; column < columns; ++column) {
        const int width = widths[static_cast<std::size_t>(column)];
        if (width > 0 && !header->isSectionHidden(column) &&
            header->sectionResizeMode(column) == QHeaderView::Interactive)
            header->resizeSection(column, width);
    }
}

// A private trip has no map.
void DetailTripsPage::openMapOfRow(int displayRow)
{
    if (displayRow < 0 || displayRow >= model_->rowCount() || model_->isPrivate(displayRow))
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

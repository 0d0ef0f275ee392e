/*
 * Builds the trips tab: a wrapping row of buttons, date pickers and trip type boxes above a
 * vertical splitter that holds the trips grid (a QTableView over DetailTripsModel, drawn by
 * DetailTripsDelegate) and a MapArea. Most user actions leave the page as signals (print, export,
 * grid refresh, comments, marking trips Work or Personal, choosing a car), and every grid row is
 * turned into a model record through recordAt before it is sent. Column widths are measured from
 * the font into contentWidths_ by measureColumns, and fitColumns then shares the viewport's width
 * out on each resize. That share decides how many text lines a row gets, and row heights follow
 * from that count and from whether a row has a comment. Splitter sizes that were restored are kept
 * as they are until the page is first shown.
 */
#include "views/ui/DetailTripsPage.h"

#include "common/ui/DisplayTexts.h"
#include "common/ui/FlowLayout.h"
#include "common/ui/ReadableColour.h"
#include "views/ui/DetailTripsDelegate.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/MapArea.h"
#include "views/ui/RangeDatePicker.h"

#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace kilvar {

namespace {

// The button is parented to the page and named for lookup. Auto-default is turned off so that it
// never becomes a default button that Return would press.
QPushButton* toolButton(QWidget* parent, const char* name, const QString& caption, const QString& hint)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setAutoDefault(false);
    return button;
}

// Each box starts checked, so both trip types are shown until setTripTypesShown says otherwise.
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

    // The grid has to exist before the splitter, because the splitter takes tripsTable_ as its
    // first part.
    buildGrid();
    mapArea_ = new MapArea(this);
    splitter_ = new QSplitter(Qt::Vertical, this);
    splitter_->setObjectName(QStringLiteral("MapSplitter"));
    splitter_->addWidget(tripsTable_);
    splitter_->addWidget(mapArea_);
    // Extra height is shared 3:2, so the grid gets three fifths and the map two fifths.
    splitter_->setStretchFactor(0, 3);
    splitter_->setStretchFactor(1, 2);
    // Neither part can be dragged down to nothing; restoreSplitSizes also refuses heights below
    // splitMinimum.
    splitter_->setChildrenCollapsible(false);
    page->addWidget(splitter_, 1);
}

// The tool row wraps where the page is narrow, so that no caption is cut.
void DetailTripsPage::buildToolRow(FlowLayout* row)
{
    // Print and Export stay disabled until setPrintEnabled and setExportEnabled turn them on.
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
    // The comment button waits for setCommentEnabled.
    commentButton_->setEnabled(false);
    editTripsButton_ = toolButton(this, "EditTripsButton", QStringLiteral("Edit Trips"), {});
    editTripsButton_->setVisible(false);

    // The row lays the controls out in the order of this list and wraps them where it runs out of
    // width.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             printButton_, exportButton_, startDatePicker_, endDatePicker_, personalCheck_, workCheck_,
             gridButton_, addressesButton_, commentButton_, editTripsButton_})
        row->addWidget(widget);

    // The page handles none of these clicks itself; each one is passed on as a page signal.
    connect(printButton_, &QPushButton::clicked, this, &DetailTripsPage::printClicked);
    connect(exportButton_, &QPushButton::clicked, this, &DetailTripsPage::exportClicked);
    connect(gridButton_, &QPushButton::clicked, this, &DetailTripsPage::gridClicked);
    connect(addressesButton_, &QPushButton::clicked, this, &DetailTripsPage::addressesClicked);
    connect(commentButton_, &QPushButton::clicked, this, &DetailTripsPage::commentClicked);
    connect(editTripsButton_, &QPushButton::clicked, this, &DetailTripsPage::editTripsClicked);
    // Closing either calendar goes through startCalendarClosed or endCalendarClosed, which let the
    // pair of dates be adjusted together.
    connect(startDatePicker_, &RangeDatePicker::calendarClosed, this, &DetailTripsPage::startCalendarClosed);
    connect(endDatePicker_, &RangeDatePicker::calendarClosed, this, &DetailTripsPage::endCalendarClosed);
}

void DetailTripsPage::buildGrid()
{
    // The page owns the model and the delegate, so they live exactly as long as the grid.
    model_ = new DetailTripsModel(this);
    delegate_ = new DetailTripsDelegate(this);
    tripsTable_ = new QTableView(this);
    tripsTable_->setObjectName(QStringLiteral("DetailTripMapTable"));
    tripsTable_->setModel(model_);
    tripsTable_->setItemDelegate(delegate_);
    // The comment column is drawn as a preview line rather than as a cell, and the two edit
    // columns stay hidden until showEditColumns turns them on.
    for (const int column :
         {DetailTripsModel::CommentColumn, DetailTripsModel::CarIdEditColumn, DetailTripsModel::DeleteColumn})
        tripsTable_->setColumnHidden(column, true);
    tripsTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several trips are corrected at once: Shift and Ctrl select more rows.
    tripsTable_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Nothing is edited in place: corrections leave as markRequested and carRequested signals.
    tripsTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control instead of walking every cell.
    tripsTable_->setTabKeyNavigation(false);
    tripsTable_->setShowGrid(false);
    tripsTable_->setWordWrap(true);
    tripsTable_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The scroll bar's room is kept, so that the columns do not change width as rows come and go.
    tripsTable_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    tripsTable_->verticalHeader()->hide();
    // With Fixed sections, row heights come only from setTextLines and updateRowHeights.
    tripsTable_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* header = tripsTable_->horizontalHeader();
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // The indicator starts on "No", descending, to match the order the model starts in.
    header->setSortIndicator(DetailTripsModel::NumberColumn, Qt::DescendingOrder);
    header->setStretchLastSection(false);
    // Every section is fixed, and fitColumns alone sets the widths.
    header->setSectionResizeMode(QHeaderView::Fixed);
    // The filter on the grid gets key presses and keyboard menus; the filter on the viewport gets
    // resizes and mouse menus.
    tripsTable_->installEventFilter(this);
    tripsTable_->viewport()->installEventFilter(this);
    // The widths have to be measured before the first resize reaches fitColumns, which does
    // nothing while contentWidths_ is empty.
    measureColumns();

    // As a child of the viewport, the label can be laid over exactly the area the rows would fill.
    emptyGridLabel_ = new QLabel(tripsTable_->viewport());
    emptyGridLabel_->setObjectName(QStringLiteral("emptyGridText"));
    emptyGridLabel_->setAlignment(Qt::AlignCenter);
    emptyGridLabel_->hide();
    showPlaceholderColour();

    // Every indicator change goes through headerSortChanged, which turns back clicks on columns
    // that do not sort.
    connect(header, &QHeaderView::sortIndicatorChanged, this, &DetailTripsPage::headerSortChanged);
    // The signal carries the display row; openMapOfRow and the receivers find the record from it.
    connect(delegate_, &DetailTripsDelegate::mapItClicked, this,
            [this](const QModelIndex& index) { emit mapItClicked(index.row()); });
    // The Work box is a control of its own: a quick second click on it opens no comment.
    connect(tripsTable_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // Every other cell asks for the comment of the record that the row shows, not of the
        // display row number.
        if (index.isValid() && index.column() != DetailTripsModel::WorkColumn)
            emit commentRequested(model_->recordAt(index.row()));
    });
    buildCorrectionCommands();
    // A reset or a new order can change which rows have comments and whether any rows are left at
    // all, so every height and the empty-grid text are redone.
    const auto gridChanged = [this] {
        updateRowHeights();
        placeEmptyGridText();
    };
    connect(model_, &QAbstractItemModel::modelReset, this, gridChanged);
    connect(model_, &QAbstractItemModel::layoutChanged, this, gridChanged);
    // A new comment gives its row the preview line at once.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // A change to a few rows resizes only those rows.
                updateRowHeights(topLeft.row(), bottomRight.row());
            });
}

void DetailTripsPage::buildCorrectionCommands()
{
    // The action belongs to the grid, and WidgetWithChildrenShortcut makes its keys work only
    // while the focus is in the grid.
    markAction_ = new QAction(QStringLiteral("Mark as Work or Personal"), tripsTable_);
    markAction_->setObjectName(QStringLiteral("markTripsAction"));
    markAction_->setShortcut(markKeys());
    markAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tripsTable_->addAction(markAction_);
    connect(markAction_, &QAction::triggered, this, [this] {
        // These are the selected records, or the current row's record when nothing is selected.
        const std::vector<std::size_t> records = selectedRecords();
        if (!records.empty())
            emit markRequested(records, marksWork(records));
    });
    connect(delegate_, &DetailTripsDelegate::workBoxClicked, this, [this](const QModelIndex& index) {
        // If the clicked row is selected, the whole selection is marked; otherwise only the
        // clicked row is.
        const std::vector<std::size_t> records = recordsFor(index.row());
        if (!records.empty())
            emit markRequested(records, !model_->grid().rows[model_->recordAt(index.row())].work);
    });
}

// A right click: the menu of the row under the mouse. The menu key: the menu of the current row,
// at that row. A row not among the selected ones becomes the selection.
void DetailTripsPage::showContextMenu(const QContextMenuEvent& event)
{
    // A menu opened by keyboard belongs to the current cell, and one opened by mouse to the cell
    // under the pointer.
    const bool keyboard = event.reason() == QContextMenuEvent::Keyboard;
    const QModelIndex index = keyboard ? tripsTable_->currentIndex() : tripsTable_->indexAt(event.pos());
    if (!index.isValid())
        return;
    // A row outside the selection becomes the only selected row and the current one, so the menu
    // acts on what the user sees highlighted. A row inside keeps the whole multi-selection.
    if (!tripsTable_->selectionModel()->isRowSelected(index.row(), {})) {
        tripsTable_->setCurrentIndex(index);
        tripsTable_->selectRow(index.row());
    }
    // The keyboard menu opens at the centre of the current cell, and that point is mapped from the
    // viewport to the screen.
    const QPoint at = keyboard ? tripsTable_->visualRect(index).center() : event.pos();
    if (QMenu* menu = contextMenuFor(index.row()))
        menu->popup(tripsTable_->viewport()->mapToGlobal(at));
}

QMenu* DetailTripsPage::contextMenuFor(int displayRow)
{
    // The rows follow the same rule as the Work box: the whole selection if the row is in it, else
    // the row alone.
    const std::vector<std::size_t> records = recordsFor(displayRow);
    if (records.empty())
        return nullptr;
    // One menu is made lazily and reused, and it is emptied before each fill.
    if (contextMenu_ == nullptr) {
        contextMenu_ = new QMenu(this);
        contextMenu_->setObjectName(QStringLiteral("tripsContextMenu"));
    }
    contextMenu_->clear();
    // As with the mark action, any Personal trip in the set makes the entry "mark Work".
    const bool work = marksWork(records);
    // The keys are shown as a menu shows an action's keys; the action that answers them is the
    // grid's own.
    QAction* mark = contextMenu_->addAction((work ? markWorkText() : markPersonalText()) + QLatin1Char('\t') +
                                            markKeys().toString(QKeySequence::NativeText));
    // The records and the direction are captured by value, so the entry acts on the rows as they
    // were when the menu opened.
    connect(mark, &QAction::triggered, this, [this, records, work] { emit markRequested(records, work); });
    fillCarMenu(*contextMenu_->addMenu(carMenuText()), records);
    return contextMenu_;
}

// Each car once, the car the trips all have ticked.
void DetailTripsPage::fillCarMenu(QMenu& menu, const std::vector<std::size_t>& records)
{
    menu.setObjectName(QStringLiteral("carMenu"));
    // The set holds the distinct cars of the records.
    std::set<std::int32_t> cars;
    for (const std::size_t record : records)
        cars.insert(model_->grid().rows[record].carId);
    // The group makes the car entries exclusive, like radio buttons.
    auto* group = new QActionGroup(&menu);
    for (const CarChoice& car : carChoices()) {
        // A car named "A&B" is not to lose its "&" to a menu's mnemonic.
        QAction* action = menu.addAction(QString(car.name).replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(true);
        // A tick appears only when every record shares one car. Cars {2} tick car 2, and cars {1,
        // 2} tick none.
        action->setChecked(cars.size() == 1 && *cars.begin() == car.id);
        group->addAction(action);
        // Choosing a car sends all the records together with that car's id.
        connect(action, &QAction::triggered, this,
                [this, records, id = car.id] { emit carRequested(records, id); });
    }
}

std::vector<DetailTripsPage::CarChoice> DetailTripsPage::carChoices() const
{
    // The list starts from the named cars the callback gives, or from nothing when no callback is
    // set.
    std::vector<CarChoice> choices = carChoices_ ? carChoices_() : std::vector<CarChoice>{};
    std::set<std::int32_t> named;
    for (const CarChoice& choice : choices)
        named.insert(choice.id);
    // Any car in the grid that the list does not name is added as "Car N" after the named ones, in
    // ascending id order. Named {1, 2} with grid cars {2, 5} adds only "Car 5".
    std::set<std::int32_t> unnamed;
    for (const DetailTripRow& row : model_->grid().rows)
        if (!named.contains(row.carId))
            unnamed.insert(row.carId);
    for (const std::int32_t id : unnamed)
        choices.push_back({id, QStringLiteral("Car %1").arg(id)});
    return choices;
}

// This is true when any record is Personal, so a mixed set is marked Work and only an all-Work set
// is marked Personal.
bool DetailTripsPage::marksWork(const std::vector<std::size_t>& records) const
{
    return std::any_of(records.begin(), records.end(),
                       [this](std::size_t record) { return !model_->grid().rows[record].work; });
}

// Rows are sorted so the records come out in display order. With no selection the current row
// stands in, and with neither the result is empty.
std::vector<std::size_t> DetailTripsPage::selectedRecords() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : tripsTable_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    if (rows.empty() && tripsTable_->currentIndex().isValid())
        rows.push_back(tripsTable_->currentIndex().row());
    std::sort(rows.begin(), rows.end());
    std::vector<std::size_t> records;
    records.reserve(rows.size());
    for (const int row : rows)
        records.push_back(model_->recordAt(row));
    return records;
}

// A row outside the grid gives an empty list, which every caller treats as nothing to do.
std::vector<std::size_t> DetailTripsPage::recordsFor(int displayRow) const
{
    if (displayRow < 0 || displayRow >= model_->rowCount())
        return {};
    if (tripsTable_->selectionModel()->isRowSelected(displayRow, {}))
        return selectedRecords();
    return {model_->recordAt(displayRow)};
}

bool DetailTripsPage::eventFilter(QObject* watched, QEvent* event)
{
    // Each viewport resize shares the new width out again and stretches the empty-grid text over
    // the new area.
    if (watched == tripsTable_->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
        placeEmptyGridText();
    }
    // The mouse's menu comes to the viewport, the keyboard's to the grid.
    if ((watched == tripsTable_ || watched == tripsTable_->viewport()) &&
        event->type() == QEvent::ContextMenu) {
        showContextMenu(*static_cast<QContextMenuEvent*>(event));
        return true;
    }
    // Return and Enter ask for the focused record's comment. They are consumed even with no
    // current row, so the table never acts on them itself.
    if (watched == tripsTable_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (const std::optional<std::size_t> record = focusedRecord())
                emit commentRequested(*record);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DetailTripsPage::changeEvent(QEvent* event)
{
    // Widths are derived from font metrics and style metrics, so they are measured again before
    // they are fitted.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        measureColumns();
        fitColumns();
    }
    // The placeholder colour is redone only on a palette change, and only once the label exists.
    if (event->type() == QEvent::PaletteChange && emptyGridLabel_ != nullptr)
        showPlaceholderColour();
    QWidget::changeEvent(event);
}

// A desktop's dark palette may leave the placeholder colour of a light one: the line over an
// empty grid is made to read on the grid.
void DetailTripsPage::showPlaceholderColour()
{
    // The placeholder colour of the page's palette is passed through readableColour and then used
    // as the label's text colour.
    QPalette colours = emptyGridLabel_->palette();
    colours.setColor(QPalette::WindowText,
                     readableColour(palette().color(QPalette::PlaceholderText), palette()));
    emptyGridLabel_->setPalette(colours);
}

// shown_ tells splitSizes that the splitter now holds real heights.
void DetailTripsPage::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    shown_ = true;
}

void DetailTripsPage::measureColumns()
{
    const QFont font = tripsTable_->font();
    const QFontMetrics metrics(font);
    const QHeaderView* header = tripsTable_->horizontalHeader();
    const QStyle* style = header->style();
    // The header makes room for the sort mark beside every caption; only "No" sorts.
    const int sortMark =
        header->sizeHint().height() + style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // A content margin is four delegate paddings plus two pixels.
    const int margin = 4 * DetailTripsDelegate::padding + 2;
    const auto fit = [&](int column, int content) {
        const int caption =
            header->sectionSizeHint(column) - (column == DetailTripsModel::NumberColumn ? 0 : sortMark);
        // A column is as wide as the larger of its caption and its content plus the margin.
        return std::max(caption, content + margin);
    };
    // The widest date-times of the user's format: every month's name, hours of two digits in the
    // morning and in the afternoon.
    const LocalDateTimeFormat& format = model_->dateTimeFormat();
    int dateTime = 0;
    int date = 0;
    int time = 0;
    // The widest texts are found over 24 samples: every month, on day 28, which every month has,
    // at 10 and at 22 o'clock, with 58 minutes and 58 seconds.
    for (int month = 1; month <= 12; ++month) {
        for (const int hour : {10, 22}) {
            const DateTime value = *encodeDateTime(2013, month, 28, hour, 58, 58);
            const QString text = dateTimeText(value, format);
            const QString day = QString::fromStdString(formatLocalDate(value, format));
            dateTime = std::max(dateTime, metrics.horizontalAdvance(text));
            date = std::max(date, metrics.horizontalAdvance(day));
            // The time is taken as the text after the date and one separating character, for the
            // layout where a date shows its time under it.
            time = std::max(time, metrics.horizontalAdvance(text.mid(day.size() + 1)));
        }
    }
    const int check = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, tripsTable_);
    // "No" is sized for six digits, a car for three, and miles for 88888.8 in the model's locale.
    const int number = metrics.horizontalAdvance(QStringLiteral("000000"));
    const int carId = metrics.horizontalAdvance(QStringLiteral("000"));
    // Columns not listed below, the addresses and the comment, stay at 0 here; fitColumns sizes
    // the addresses.
    contentWidths_.assign(DetailTripsModel::columnTotal, 0);
    const std::pair<int, int> contents[] = {
        {DetailTripsModel::NumberColumn, number},
        {DetailTripsModel::CarIdColumn, carId},
        {DetailTripsModel::WorkColumn, check},
        {DetailTripsModel::MilesColumn, metrics.horizontalAdvance(distanceText(88888.8, model_->locale()))},
        {DetailTripsModel::StartTimeColumn, dateTime},
        {DetailTripsModel::EndTimeColumn, dateTime},
        {DetailTripsModel::MapLinkColumn, DetailTripsDelegate::mapItButtonWidth(font)},
        {DetailTripsModel::CarIdEditColumn, carId},
        {DetailTripsModel::DeleteColumn, check},
    };
    for (const auto& [column, width] : contents)
        contentWidths_[static_cast<std::size_t>(column)] = fit(column, width);
    // The two-line date width fits the wider of the date and the time, taken over both time
    // columns.
    twoLineDateWidth_ = std::max(fit(DetailTripsModel::StartTimeColumn, std::max(date, time)),
                                 fit(DetailTripsModel::EndTimeColumn, std::max(date, time)));
}

// Rows get a second or third line before the addresses get too narrow for a typical one; a date
// then shows its time under it. Only below the narrowest address width does the grid scroll.
void DetailTripsPage::fitColumns()
{
    // This returns when measureColumns has not run yet.
    if (contentWidths_.empty())
        return;
    QHeaderView* header = tripsTable_->horizontalHeader();
    int fixed = 0;
    for (int column = 0; column < DetailTripsModel::columnTotal; ++column) {
        // Hidden columns are neither sized nor counted. Dates and addresses are shared out from
        // what the fixed columns leave.
        if (header->isSectionHidden(column) || column == DetailTripsModel::StartAddressColumn ||
            column == DetailTripsModel::EndAddressColumn || column == DetailTripsModel::StartTimeColumn ||
            column == DetailTripsModel::EndTimeColumn)
            continue;
        header->resizeSection(column, contentWidths_[static_cast<std::size_t>(column)]);
        fixed += contentWidths_[static_cast<std::size_t>(column)];
    }
    const int characterWidth = QFontMetrics(tripsTable_->font()).averageCharWidth();
    // available can be negative in a narrow viewport; the floor on address width below then makes
    // the grid scroll.
    const int available = tripsTable_->viewport()->width() - fixed;
    const int oneLineDate = contentWidths_[DetailTripsModel::StartTimeColumn];
    int lines = maxTextLines;
    // The first line count that works wins. It needs each address column to be at least the
    // narrowest width, and its lines together to hold a typical address. Dates turn two-line from
    // the second count on. Suppose available is 700, a one-line date 150 and a two-line date 90.
    // One line leaves each address (700-300)/2=200, and two lines leave (700-180)/2=260, which
    // makes 520 in all.
    for (int candidate = 1; candidate <= maxTextLines; ++candidate) {
        const int date = candidate == 1 ? oneLineDate : std::min(oneLineDate, twoLineDateWidth_);
        const int address = (available - 2 * date) / 2;
        if (address >= narrowestAddressCharacters * characterWidth &&
            address * candidate >= typicalAddressCharacters * characterWidth) {
            lines = candidate;
            break;
        }
    }
    // When no count works, lines stays at maxTextLines. Addresses never go below the narrowest
    // width, even if the columns then overrun the viewport.
    const int date = lines == 1 ? oneLineDate : std::min(oneLineDate, twoLineDateWidth_);
    const int address = std::max(narrowestAddressCharacters * characterWidth, (available - 2 * date) / 2);
    for (const int column : {DetailTripsModel::StartTimeColumn, DetailTripsModel::EndTimeColumn})
        header->resizeSection(column, date);
    for (const int column : {DetailTripsModel::StartAddressColumn, DetailTripsModel::EndAddressColumn})
        header->resizeSection(column, address);
    setTextLines(lines);
}

void DetailTripsPage::setTextLines(int lines)
{
    // A change is seen also when the count is the same but the default height is stale, as after a
    // font change.
    const bool changed =
        lines != textLines_ || tripsTable_->verticalHeader()->defaultSectionSize() !=
                                   DetailTripsDelegate::rowHeight(tripsTable_->font(), lines, false);
    textLines_ = lines;
    // The delegate always gets the count; heights are redone only on a change.
    delegate_->setTextLines(lines);
    if (!changed)
        return;
    tripsTable_->verticalHeader()->setDefaultSectionSize(
        DetailTripsDelegate::rowHeight(tripsTable_->font(), lines, false));
    updateRowHeights();
}

// A row is as tall as its text lines, and one line more for a comment's preview.
void DetailTripsPage::updateRowHeights()
{
    // The whole grid: with no rows this passes 0 and -1.
    updateRowHeights(0, model_->rowCount() - 1);
}

void DetailTripsPage::updateRowHeights(int firstRow, int lastRow)
{
    QHeaderView* rows = tripsTable_->verticalHeader();
    const int plain = DetailTripsDelegate::rowHeight(tripsTable_->font(), textLines_, false);
    const int withComment = DetailTripsDelegate::rowHeight(tripsTable_->font(), textLines_, true);
    const int count = model_->rowCount();
    // Clamping keeps the range inside the grid. With an empty grid lastRow becomes -1 and nothing
    // is resized.
    firstRow = std::max(firstRow, 0);
    lastRow = std::min(lastRow, count - 1);
    // When the range covers every row, all rows are set plain and the comment rows are then
    // raised, which avoids asking hasComment row by row.
    if (lastRow - firstRow + 1 == count) {
        // The whole grid: the rows with a comment are found in one pass over the store.
        for (int row = 0; row < count; ++row)
            if (rows->sectionSize(row) != plain)
                rows->resizeSection(row, plain);
        for (const int row : model_->displayRowsWithComment())
            rows->resizeSection(row, withComment);
        return;
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        const int height = model_->hasComment(row) ? withComment : plain;
        if (rows->sectionSize(row) != height)
            rows->resizeSection(row, height);
    }
}

// Setting the text also decides at once whether the label shows.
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
    // The label shows only when it has text and the grid has no rows.
    emptyGridLabel_->setVisible(!emptyGridLabel_->text().isEmpty() && model_->rowCount() == 0);
}

// Only "No" sorts: a click on another header puts the indicator back.
void DetailTripsPage::headerSortChanged(int column, Qt::SortOrder order)
{
    // For any other column the indicator goes back to "No" in the model's current order. The
    // blocker stops that reset from coming back here.
    if (column != DetailTripsModel::NumberColumn) {
        const QSignalBlocker blocker(tripsTable_->horizontalHeader());
        tripsTable_->horizontalHeader()->setSortIndicator(DetailTripsModel::NumberColumn,
                                                          model_->sortOrder());
        return;
    }
    // The model reorders its rows, which its layout change then turns into new heights.
    model_->sort(column, order);
}

void DetailTripsPage::showEditColumns(bool carIdEdit, bool deleteTrips)
{
    // Each edit column shows only when its option is on.
    tripsTable_->setColumnHidden(DetailTripsModel::CarIdEditColumn, !carIdEdit);
    tripsTable_->setColumnHidden(DetailTripsModel::DeleteColumn, !deleteTrips);
}

TripFilter DetailTripsPage::filter(int gmtOffsetIndex) const
{
    // Dates, trip types and the given offset index are gathered into one filter.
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
    // This is the current cell's record, whether or not its row is selected.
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

// A page never shown has not been laid out: its splitter's heights mean nothing yet, and the
// heights it was given are kept.
std::vector<int> DetailTripsPage::splitSizes() const
{
    // Before the first show, the sizes given to restoreSplitSizes are returned, or an empty list
    // if none were given.
    if (!shown_)
        return restoredSplit_;
    const QList<int> sizes = splitter_->sizes();
    return {sizes.begin(), sizes.end()};
}

void DetailTripsPage::restoreSplitSizes(const std::vector<int>& sizes)
{
    // Sizes with the wrong count, or with any part below its minimum, are ignored and nothing
    // changes.
    if (static_cast<int>(sizes.size()) != splitter_->count())
        return;
    for (int part = 0; part < splitter_->count(); ++part)
        if (sizes[static_cast<std::size_t>(part)] < splitMinimum(part))
            return;
    // The sizes are kept so that splitSizes can return them until the page has been shown.
    restoredSplit_ = sizes;
    splitter_->setSizes(QList<int>(sizes.begin(), sizes.end()));
}

// The grid shows its header and a few rows at least, the map its picture.
int DetailTripsPage::splitMinimum(int part) const
{
    if (part == 0) {
        // The grid keeps its header and four one-line rows.
        constexpr int rows = 4;
        return tripsTable_->horizontalHeader()->sizeHint().height() +
               rows * DetailTripsDelegate::rowHeight(tripsTable_->font(), 1, false);
    }
    // The map keeps the height of its minimum size hint.
    return mapArea_->minimumSizeHint().height();
}

void DetailTripsPage::openMapOfRow(int displayRow)
{
    // Rows outside the grid open nothing.
    if (displayRow < 0 || displayRow >= model_->rowCount())
        return;
    MapTrip trip;
    trip.id = model_->grid().rows[model_->recordAt(displayRow)].id;
    // A private trip passes only its id, its flag and its link. Points and addresses are added
    // only for other trips, and only when the store holds them.
    trip.hidden = model_->isPrivate(displayRow);
    trip.link = model_->mapLinkAt(displayRow);
    if (!trip.hidden) {
        if (const std::optional<Trip> stored = model_->tripAt(displayRow)) {
            trip.points = stored->coordinates;
            trip.startAddress = QString::fromStdString(stored->startAddress);
            trip.endAddress = QString::fromStdString(stored->endAddress);
        }
    }
    mapArea_->openTrip(trip);
}

void DetailTripsPage::startCalendarClosed()
{
    DatePicker start = startDatePicker_->value();
    DatePicker end = endDatePicker_->value();
    // startPickerClosed sees both dates, and the end picker is given back the end value
    // afterwards; the start picker is not reset here.
    startPickerClosed(start, end);
    endDatePicker_->setValue(end);
}

void DetailTripsPage::endCalendarClosed()
{
    DatePicker start = startDatePicker_->value();
    DatePicker end = endDatePicker_->value();
    // This mirrors startCalendarClosed: the start picker is given back the start value after
    // endPickerClosed has seen both.
    endPickerClosed(start, end);
    startDatePicker_->setValue(start);
}

}  // namespace kilvar

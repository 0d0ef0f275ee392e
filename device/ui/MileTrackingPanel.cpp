/*
 * Shows and edits the mile-tracking part of MainState: the schedule time-zone index, the work
 * schedule and the exception days, with the models working directly on the state's row vectors.
 * Edits mark the settings modified through markModified, except while refresh() repopulates the
 * widgets under refreshing_. Exception-day checks store exceptionDaysError in the state, and
 * appendExceptionRow reads it to take a new row back. Navigator buttons run through
 * progress_.whenIdle, and edits pending in the cell delegates are posted before rows are added or
 * deleted.
 */
#include "device/ui/MileTrackingPanel.h"

#include "common/ui/DisplayTexts.h"
#include "common/ui/ProgressWindow.h"
#include "common/ui/Prompter.h"
#include "common/ui/TimeZoneList.h"
#include "device/ExceptionDays.h"
#include "device/ui/ExceptionDaysModel.h"
#include "device/ui/MainState.h"
#include "device/ui/TableCellDelegate.h"
#include "device/ui/WorkScheduleModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kilvar {

namespace {

QLabel* heading(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A table of the model's rows with the settings' cell editors.
QTableView* settingsTable(const QString& name, QAbstractItemModel* model, QWidget* parent)
{
    // The table owns its TableCellDelegate; postPendingEdits relies on every table here having
    // one.
    auto* table = new QTableView(parent);
    table->setObjectName(name);
    table->setModel(model);
    table->setItemDelegate(new TableCellDelegate(table));
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing start an edit in the current cell.
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    return table;
}

// Tall enough for the given number of rows without a scroll bar.
void fitRows(QTableView* table, int rows)
{
    // The frame is counted on both sides. For example, a 24-pixel header, seven 30-pixel rows and
    // a 1-pixel frame give 24 + 210 + 2 = 236.
    const int frame = 2 * table->frameWidth();
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() +
                          rows * table->verticalHeader()->defaultSectionSize() + frame);
}

std::string localeDateText(DateTime value)
{
    // Passed to the exception-day checks as their date formatter, using the default QLocale.
    return dateTimeText(value, QLocale()).toStdString();
}

}  // namespace

MileTrackingPanel::MileTrackingPanel(MainState& state, Prompter& prompter, ProgressWindow& progress,
                                     QWidget* parent)
    : QWidget(parent), state_(state), prompter_(prompter), progress_(progress)
{
    setObjectName(QStringLiteral("MileTrackingPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    layout->addWidget(heading(QStringLiteral("1. SelectGMT Offset"), this));
    timeZone_ = new TimeZoneList(TimeZoneList::Wording::Schedule, this);
    timeZone_->setObjectName(QStringLiteral("GMTOffsetSchedule"));
    // The same index ManufacturingPage writes after reading the logger.
    timeZone_->setCurrentIndex(state_.GMTOffsetSchedule);
    layout->addWidget(timeZone_);
    connect(timeZone_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Stores the index as is; during refresh() markModified ignores this echo of the state's
        // own value.
        state_.GMTOffsetSchedule = index;
        markModified();
    });

    layout->addSpacing(6);
    layout->addWidget(heading(QStringLiteral("   2. Set Work Schedule"), this));
    scheduleModel_ = new WorkScheduleModel(state_.scheduleRows, this);
    scheduleTable_ = settingsTable(QStringLiteral("cxGrid2TableWorkSchedule"), scheduleModel_, this);
    QHeaderView* scheduleHeader = scheduleTable_->horizontalHeader();
    scheduleHeader->setSectionResizeMode(WorkScheduleModel::Use, QHeaderView::ResizeToContents);
    scheduleHeader->setSectionResizeMode(WorkScheduleModel::DayOfWeek, QHeaderView::Stretch);
    scheduleHeader->setSectionResizeMode(WorkScheduleModel::Start, QHeaderView::ResizeToContents);
    scheduleHeader->setSectionResizeMode(WorkScheduleModel::End, QHeaderView::ResizeToContents);
    // Fixed to seven rows, so the schedule never scrolls.
    fitRows(scheduleTable_, 7);
    layout->addWidget(scheduleTable_);
    connect(scheduleModel_, &WorkScheduleModel::rowChanged, this, [this](int row) {
        markModified();
        // Each changed row is checked at once, and any error is shown immediately.
        checkScheduleRow(row);
    });

    layout->addSpacing(6);
    layout->addWidget(heading(QStringLiteral("3. Set Work Exception Days"), this));
    layout->addWidget(buildExceptionNavigator());
    exceptionModel_ = new ExceptionDaysModel(state_.exceptionRows, this);
    exceptionTable_ = settingsTable(QStringLiteral("cxGrid3TableExceptions"), exceptionModel_, this);
    QHeaderView* exceptionHeader = exceptionTable_->horizontalHeader();
    exceptionHeader->setSectionResizeMode(QHeaderView::ResizeToContents);
    exceptionHeader->setSectionResizeMode(ExceptionDaysModel::Description, QHeaderView::Stretch);
    exceptionTable_->setMinimumHeight(6 * exceptionTable_->verticalHeader()->defaultSectionSize());
    // Stretch factor 1 gives the exception table the spare height, above its six-row minimum.
    layout->addWidget(exceptionTable_, 1);
    connect(exceptionModel_, &ExceptionDaysModel::cellEdited, this, &MileTrackingPanel::markModified);
    // Moving to another row prefills or re-sorts the rows; see focusedExceptionRowChanged.
    connect(exceptionTable_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MileTrackingPanel::focusedExceptionRowChanged);

    layout->addSpacing(6);
    layout->addWidget(heading(QStringLiteral("4. Set Privacy Settings"), this));
    auto* privacy =
        new QLabel(QStringLiteral("\"Don't log personal miles\" is set in Time / Car Settings."), this);
    privacy->setWordWrap(true);
    layout->addWidget(privacy);
}

QWidget* MileTrackingPanel::buildExceptionNavigator()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("exceptionNavigator"));
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto addButton = [&](const char* name, const QString& hint, const QIcon& icon, const QString& text,
                         auto action) {
        auto* button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(hint);
        button->setAutoRaise(true);
        // Falls back to the text when no icon is given.
        if (icon.isNull())
            button->setText(text);
        else
            button->setIcon(icon);
        layout->addWidget(button);
        connect(button, &QToolButton::clicked, this, progress_.whenIdle(action));
    };
    const QStyle* style = this->style();
    // Each move maps the current row and row count to a target row, which is clamped into range.
    // For example, Prior on row 0 gives -1, clamped to 0. With no current cell, row() is -1, so
    // Next gives 0. An empty table does nothing.
    auto moveTo = [this](auto rowOf) {
        return [this, rowOf] {
            const int rows = exceptionModel_->rowCount();
            if (rows > 0)
                focusExceptionRow(
                    std::clamp(rowOf(exceptionTable_->currentIndex().row(), rows), 0, rows - 1));
        };
    };
    addButton("exceptionsFirst", QStringLiteral("First"), style->standardIcon(QStyle::SP_MediaSkipBackward),
              {}, moveTo([](int, int) { return 0; }));
    addButton("exceptionsPrior", QStringLiteral("Prior"), style->standardIcon(QStyle::SP_MediaSeekBackward),
              {}, moveTo([](int row, int) { return row - 1; }));
    addButton("exceptionsNext", QStringLiteral("Next"), style->standardIcon(QStyle::SP_MediaSeekForward), {},
              moveTo([](int row, int) { return row + 1; }));
    addButton("exceptionsLast", QStringLiteral("Last"), style->standardIcon(QStyle::SP_MediaSkipForward), {},
              moveTo([](int, int rows) { return rows - 1; }));
    addButton("exceptionsAppend", QStringLiteral("Append"), {}, QStringLiteral("+"),
              [this] { appendExceptionRow(); });
    addButton("exceptionsDelete", QStringLiteral("Delete"), {}, QStringLiteral("\u2212"),
              [this] { deleteExceptionRow(); });
    addButton("exceptionsEdit", QStringLiteral("Edit"), {}, QStringLiteral("Edit"), [this] {
        QModelIndex index = exceptionTable_->currentIndex();
        if (!index.isValid())
            return;
        // When the No column is current, editing starts at the start date instead.
        if (index.column() == ExceptionDaysModel::No)
            index = exceptionModel_->index(index.row(), ExceptionDaysModel::StartDate);
        exceptionTable_->setCurrentIndex(index);
        exceptionTable_->edit(index);
    });
    layout->addStretch(1);
    return bar;
}

void MileTrackingPanel::markModified()
{
    // The flag is only ever set here; clearing it is left to the state's other users.
    if (!refreshing_)
        state_.settingsModified = true;
}

bool MileTrackingPanel::checkScheduleRow(int row)
{
    // Shows the first message for the row and reports false.
    if (const std::optional<std::string> message = kilvar::checkScheduleRow(state_.scheduleRows, row)) {
        prompter_.error(QString::fromStdString(*message));
        return false;
    }
    return true;
}

bool MileTrackingPanel::checkSchedule()
{
    // Stops at the first bad row, so only one message is shown.
    for (int row = 0; row < static_cast<int>(state_.scheduleRows.size()); ++row)
        if (!checkScheduleRow(row))
            return false;
    return true;
}

bool MileTrackingPanel::checkExceptionDays(int& errorRow, bool focusFirst)
{
    // With focusFirst, row 0 becomes current before any error row is reported.
    if (focusFirst && exceptionModel_->rowCount() > 0)
        focusExceptionRow(0);
    const ExceptionDaysCheck check = kilvar::checkExceptionDays(state_.exceptionRows, localeDateText);
    // The error flag is written on every call, so a passing check clears an earlier error.
    state_.exceptionDaysError = check.error;
    errorRow = check.errorRow;
    if (!check.passed) {
        prompter_.error(QString::fromStdString(check.message));
        return false;
    }
    // In order, the periods must still be what the logger can keep without a year.
    if (const std::optional<ExceptionDayProblem> problem = checkExceptionDaysOnLogger(
            state_.exceptionRows, state_.GMTOffsetSchedule - gmtIndexOffset, localeDateText)) {
        state_.exceptionDaysError = true;
        errorRow = problem->row;
        prompter_.error(QString::fromStdString(problem->message));
        return false;
    }
    return true;
}

void MileTrackingPanel::focusExceptionRow(int row)
{
    // Out-of-range rows are ignored, so callers may pass unclamped values.
    if (row < 0 || row >= exceptionModel_->rowCount())
        return;
    // Keeps the current column but never left of StartDate; with no current cell, column() is -1
    // and StartDate is chosen.
    const int column =
        std::max(exceptionTable_->currentIndex().column(), static_cast<int>(ExceptionDaysModel::StartDate));
    exceptionTable_->setCurrentIndex(exceptionModel_->index(row, column));
    exceptionTable_->setFocus();
}

void MileTrackingPanel::postPendingEdits()
{
    for (QTableView* table : {scheduleTable_, exceptionTable_})
        static_cast<TableCellDelegate*>(table->itemDelegate())->postPendingEdit();
}

void MileTrackingPanel::appendExceptionRow()
{
    postPendingEdits();
    const std::size_t rows = state_.exceptionRows.size();
    // The count is checked as it would be after the append, so a full list gets a message and no
    // row.
    if (const std::optional<std::string> message = checkExceptionDayCount(rows + 1)) {
        prompter_.error(QString::fromStdString(*message));
        return;
    }
    exceptionModel_->appendRow();
    // The index of the row appended above.
    const int last = static_cast<int>(rows);
    // After a check that found an error the new row is taken back, so that the faulty rows are
    // mended first.
    if (last >= 1 && state_.exceptionDaysError) {
        exceptionModel_->removeRowAt(last);
        state_.exceptionDaysError = false;
        focusExceptionRow(last - 1);
        return;
    }
    state_.exceptionDaysError = false;
    exceptionTable_->setCurrentIndex(exceptionModel_->index(last, ExceptionDaysModel::StartDate));
    exceptionTable_->setFocus();
}

void MileTrackingPanel::deleteExceptionRow()
{
    postPendingEdits();
    // With no current cell, row() is -1 and nothing is deleted.
    const int row = exceptionTable_->currentIndex().row();
    if (row < 0)
        return;
    exceptionModel_->removeRowAt(row);
    markModified();
}

void MileTrackingPanel::focusedExceptionRowChanged()
{
    // Refresh changes the current row without any user action, so no rewrite is done then.
    if (refreshing_)
        return;
    markModified();
    // A single row needs neither prefill nor sorting.
    if (state_.exceptionRows.size() < 2)
        return;
    // When the prefill changes a row, sorting waits for the next row change.
    if (prefillExceptionDay(state_.exceptionRows)) {
        exceptionModel_->rowsRewritten();
        return;
    }
    sortExceptionDays(state_.exceptionRows);
    exceptionModel_->rowsRewritten();
}

void MileTrackingPanel::refresh()
{
    // Setting the combo index emits currentIndexChanged, and the models' refresh may move the
    // current row; refreshing_ keeps both from counting as user edits.
    refreshing_ = true;
    timeZone_->setCurrentIndex(state_.GMTOffsetSchedule);
    scheduleModel_->refresh();
    exceptionModel_->refresh();
    refreshing_ = false;
}

}  // namespace kilvar

/*
 * Tests the mile-tracking panel: the time zone list and weekly work schedule it shows from the
 * shared state, and the exception-days table with its numbering, sorting, deletion, date editing
 * and checks. The panel's models edit the state directly. Tests put rows into state, call refresh,
 * then act through setData, focus changes or the panel's methods. They then check the state, the
 * cell texts and the prompter's messages. settingsModified must stay false while the panel only
 * shows what was read, and turn true on a user edit.
 */
#include "device/ui/MileTrackingPanel.h"
#include "common/ui/DisplayTexts.h"
#include "common/ui/TimeZoneList.h"
#include "device/ui/ExceptionDaysModel.h"
#include "device/ui/MainState.h"
#include "device/ui/WorkScheduleModel.h"
#include "tests/ui/UiFixture.h"

#include <QDate>
#include <QTableView>
#include <QTime>

namespace kilvar::test {
namespace {

using Kind = ScriptedPrompter::Kind;

DateTime day(int month, int dayOfMonth)
{
    // Dereferences the optional result; the tests pass only real days, which encode.
    return *encodeDateTime(2013, month, dayOfMonth);
}

class MileTrackingPanelTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        panel.show();
    }

    QAbstractItemModel* schedule() { return panel.scheduleTable()->model(); }
    QAbstractItemModel* exceptions() { return panel.exceptionTable()->model(); }

    // Refresh rebuilds both tables from the state, so the rows show at once.
    void setRows(ExceptionDays rows)
    {
        state.exceptionRows = std::move(rows);
        panel.refresh();
    }

    void focusRow(int row)
    {
        // Moving the current index is what makes the panel sort the periods, as happens when focus
        // leaves a row.
        panel.exceptionTable()->setCurrentIndex(exceptions()->index(row, ExceptionDaysModel::StartDate));
    }

    QString cell(int row, int column) { return exceptions()->index(row, column).data().toString(); }

    // Uses the same formatter and the current locale as the panel, so expected texts match on any
    // locale.
    QString dateText(DateTime value) { return dateTimeText(value, QLocale()); }

    MileTrackingPanel panel{state, prompter, progress};
};

TEST_F(MileTrackingPanelTest, ShowsTheLoggersTimeZoneAndWeek)
{
    state.GMTOffsetSchedule = 7;
    // Fields run use, start hour, start minute, end hour, end minute: Monday is in use from 9:00
    // to 17:30, shown as "9:00 AM" and "5:30 PM".
    state.scheduleRows[0] = {1, 9, 0, 17, 30};
    panel.refresh();
    EXPECT_EQ(panel.timeZoneList()->currentIndex(), 7);
    EXPECT_EQ(panel.timeZoneList()->count(), 26);
    EXPECT_EQ(panel.timeZoneList()->itemText(7),
              QStringLiteral("(GMT -5:00) Eastern Time (US, Canada), Bogota"));
    EXPECT_EQ(schedule()->rowCount(), 7);
    EXPECT_EQ(schedule()->index(0, WorkScheduleModel::DayOfWeek).data().toString(), QStringLiteral("Monday"));
    EXPECT_EQ(schedule()->index(6, WorkScheduleModel::DayOfWeek).data().toString(), QStringLiteral("Sunday"));
    EXPECT_EQ(schedule()->index(0, WorkScheduleModel::Use).data(Qt::CheckStateRole).value<Qt::CheckState>(),
              Qt::Checked);
    EXPECT_EQ(schedule()->index(0, WorkScheduleModel::Start).data().toString(), QStringLiteral("9:00 AM"));
    EXPECT_EQ(schedule()->index(0, WorkScheduleModel::End).data().toString(), QStringLiteral("5:30 PM"));
    EXPECT_EQ(schedule()->index(1, WorkScheduleModel::Start).data().toString(), QStringLiteral("8:00 AM"));
    EXPECT_FALSE(state.settingsModified) << "showing what was read changes nothing";

    // Picking another zone writes its index to the state and marks the settings modified.
    panel.timeZoneList()->setCurrentIndex(12);
    EXPECT_EQ(state.GMTOffsetSchedule, 12);
    EXPECT_TRUE(state.settingsModified);
}

TEST_F(MileTrackingPanelTest, AChangedScheduleRowIsCheckedAtOnce)
{
    // Each edit checks its row at once: start 17:00 against end 17:00 already fails, then end 8:00
    // fails again, hence two messages.
    ASSERT_TRUE(schedule()->setData(schedule()->index(2, WorkScheduleModel::Start), QTime(17, 0)));
    EXPECT_EQ(state.scheduleRows[2], (ScheduleEntry{0, 17, 0, 17, 0}));
    EXPECT_TRUE(state.settingsModified);
    ASSERT_TRUE(schedule()->setData(schedule()->index(2, WorkScheduleModel::End), QTime(8, 0)));
    const QString wednesday = QStringLiteral(
        "The Wednesday Work Schedule Start Time must be smaller than End Time. Please review settings.");
    EXPECT_EQ(prompter.texts(Kind::Error), (QStringList{wednesday, wednesday}));
    EXPECT_FALSE(panel.checkSchedule());

    prompter.clear();
    // End 18:00 with the row in use gives a valid Wednesday, and no messages.
    ASSERT_TRUE(schedule()->setData(schedule()->index(2, WorkScheduleModel::End), QTime(18, 0)));
    ASSERT_TRUE(
        schedule()->setData(schedule()->index(2, WorkScheduleModel::Use), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(state.scheduleRows[2], (ScheduleEntry{1, 17, 0, 18, 0}));
    EXPECT_TRUE(panel.checkSchedule());
    EXPECT_TRUE(prompter.calls().empty());
}

TEST_F(MileTrackingPanelTest, AppendedRowsAreNumberedUnlessTheLastCheckFoundAnError)
{
    // Each appended row gets the next number and becomes the current row.
    panel.appendExceptionRow();
    panel.appendExceptionRow();
    ASSERT_EQ(exceptions()->rowCount(), 2);
    EXPECT_EQ(cell(0, ExceptionDaysModel::No), QStringLiteral("1"));
    EXPECT_EQ(cell(1, ExceptionDaysModel::No), QStringLiteral("2"));
    EXPECT_EQ(panel.exceptionTable()->currentIndex().row(), 1);

    // With the error flag set, the append is taken back, the flag is cleared and the current row
    // stays; the next append works.
    state.exceptionDaysError = true;
    panel.appendExceptionRow();
    EXPECT_EQ(exceptions()->rowCount(), 2) << "the new row is taken back";
    EXPECT_FALSE(state.exceptionDaysError);
    EXPECT_EQ(panel.exceptionTable()->currentIndex().row(), 1);

    panel.appendExceptionRow();
    EXPECT_EQ(exceptions()->rowCount(), 3);
}

TEST_F(MileTrackingPanelTest, TheTableHoldsWhatTheLoggerHolds)
{
    ExceptionDays full;
    // 256 two-day periods fill the logger's capacity, so a further append is refused with a
    // message.
    for (int i = 0; i < 256; ++i)
        full.push_back({day(1, 1) + 2 * i, day(1, 1) + 2 * i + 1, i == 64 ? "Fair" : ""});
    setRows(full);
    panel.appendExceptionRow();
    EXPECT_EQ(exceptions()->rowCount(), 256);
    EXPECT_EQ(
        prompter.texts(Kind::Error),
        QStringList{QStringLiteral("The logger holds at most 256 exception days. Please join or delete some "
                                   "periods.")});
    // The shown text adds a note to "Fair", while the edit text stays bare; only that row carries
    // a tooltip.
    EXPECT_EQ(cell(64, ExceptionDaysModel::Description), QStringLiteral("Fair (not stored on the logger)"));
    EXPECT_EQ(exceptions()->index(64, ExceptionDaysModel::Description).data(Qt::EditRole).toString(),
              QStringLiteral("Fair"));
    EXPECT_TRUE(exceptions()->index(64, ExceptionDaysModel::Description).data(Qt::ToolTipRole).isValid());
    EXPECT_FALSE(exceptions()->index(63, ExceptionDaysModel::Description).data(Qt::ToolTipRole).isValid());
}

TEST_F(MileTrackingPanelTest, MovingToANewRowStartsItTheDayAfter)
{
    // The new row starts the day after the last period's end: end day 5 gives start day 6, with no
    // end yet.
    setRows({{day(3, 1), day(3, 5), ""}});
    panel.appendExceptionRow();
    EXPECT_EQ(state.exceptionRows[1].start, day(3, 6));
    EXPECT_EQ(state.exceptionRows[1].end, 0);
    EXPECT_EQ(cell(1, ExceptionDaysModel::StartDate), dateText(day(3, 6)));
    EXPECT_TRUE(state.settingsModified);
}

TEST_F(MileTrackingPanelTest, MovingTheFocusSortsThePeriods)
{
    // Leaving row 1 for row 0 sorts the rows by start date; the description with a comma stays
    // whole.
    setRows({{day(5, 20), day(5, 25), "Trip, north"}, {day(5, 1), day(5, 3), "Fair"}});
    focusRow(1);
    focusRow(0);
    EXPECT_EQ(state.exceptionRows,
              (ExceptionDays{{day(5, 1), day(5, 3), "Fair"}, {day(5, 20), day(5, 25), "Trip, north"}}));
    EXPECT_EQ(cell(0, ExceptionDaysModel::StartDate), dateText(day(5, 1)));
    EXPECT_EQ(cell(1, ExceptionDaysModel::Description), QStringLiteral("Trip, north"));
}

TEST_F(MileTrackingPanelTest, DeletingRenumbersTheRows)
{
    // Deleting the current row "b" leaves "a" and "c", numbered 1 and 2.
    setRows({{day(3, 1), day(3, 2), "a"}, {day(3, 3), day(3, 4), "b"}, {day(3, 5), day(3, 6), "c"}});
    focusRow(1);
    panel.deleteExceptionRow();
    ASSERT_EQ(exceptions()->rowCount(), 2);
    EXPECT_EQ(cell(0, ExceptionDaysModel::No), QStringLiteral("1"));
    EXPECT_EQ(cell(1, ExceptionDaysModel::No), QStringLiteral("2"));
    EXPECT_EQ(cell(1, ExceptionDaysModel::Description), QStringLiteral("c"));
    EXPECT_TRUE(state.settingsModified);
}

TEST_F(MileTrackingPanelTest, EditedDatesKeepTheTimeOfDayTheyHad)
{
    // The cells show only the short date; the tooltip shows the start's full time of day, hour 8.
    setRows({{*encodeDateTime(2013, 12, 24, 8), *encodeDateTime(2013, 12, 26, 18), "Holidays"}});
    EXPECT_EQ(cell(0, ExceptionDaysModel::StartDate),
              QLocale().toString(QDate(2013, 12, 24), shortDateFormat()));
    EXPECT_EQ(exceptions()->index(0, ExceptionDaysModel::StartDate).data(Qt::ToolTipRole).toString(),
              dateText(*encodeDateTime(2013, 12, 24, 8)))
        << "the time of day shows in the tooltip";
    // A new end date keeps the old end's hour 18.
    ASSERT_TRUE(
        exceptions()->setData(exceptions()->index(0, ExceptionDaysModel::EndDate), QDate(2013, 12, 27)));
    EXPECT_EQ(state.exceptionRows[0].end, *encodeDateTime(2013, 12, 27, 18));
    // The description is cut to its first 24 characters.
    ASSERT_TRUE(exceptions()->setData(exceptions()->index(0, ExceptionDaysModel::Description),
                                      QStringLiteral("Holidays at home with the family")));
    EXPECT_EQ(state.exceptionRows[0].description, "Holidays at home with th");
    EXPECT_TRUE(state.settingsModified);
}

TEST_F(MileTrackingPanelTest, CheckingTheDaysShowsTheFirstFaultAndMarksTheRow)
{
    // The second period starts on the day the first ends, which is not later, so the check fails
    // at row index 1, reported as "Record 2".
    setRows({{day(3, 1), day(3, 5), ""}, {day(3, 5), day(3, 9), ""}});
    int errorRow = -1;
    EXPECT_FALSE(panel.checkExceptionDays(errorRow, true));
    EXPECT_EQ(errorRow, 1);
    EXPECT_TRUE(state.exceptionDaysError);
    EXPECT_EQ(prompter.texts(Kind::Error),
              QStringList{QStringLiteral("Exception Days Error at Record 2: Start Date (") +
                          dateText(day(3, 5)) +
                          QStringLiteral(") must be larger than the previous record End Date (") +
                          dateText(day(3, 5)) + QStringLiteral(").")});

    prompter.clear();
    // A single period whose end equals its start fails too.
    setRows({{day(3, 10), day(3, 10), ""}});
    EXPECT_FALSE(panel.checkExceptionDays(errorRow, false));
    EXPECT_EQ(prompter.texts(Kind::Error),
              QStringList{QStringLiteral("Exception Days Error at Record 1: End Date (") +
                          dateText(day(3, 10)) + QStringLiteral(") must be larger than the Start Date (") +
                          dateText(day(3, 10)) + QStringLiteral("). Please review settings.")});

    prompter.clear();
    // An empty second row passes the check and is flagged at row 1 without a message.
    setRows({{day(3, 1), day(3, 5), ""}, {}});
    EXPECT_TRUE(panel.checkExceptionDays(errorRow, false));
    EXPECT_TRUE(state.exceptionDaysError) << "an incomplete row is marked without a message";
    EXPECT_EQ(errorRow, 1);
    EXPECT_TRUE(prompter.calls().empty());
}

}  // namespace
}  // namespace kilvar::test

#pragma once

#include <QWidget>

class QTableView;
class QToolButton;

namespace kilvar {

class ExceptionDaysModel;
class ProgressWindow;
class Prompter;
class TimeZoneList;
class WorkScheduleModel;
struct MainState;

// "Mile Tracking Settings": the logger's own time zone, the work schedule and the exception days.
// The panel is never shown in this version, yet its tables carry the values between a device read
// and a save, and the save runs its checks.
class MileTrackingPanel : public QWidget {
    Q_OBJECT

public:
    // Its exception-day buttons do nothing while a task runs behind the progress window.
    MileTrackingPanel(MainState& state, Prompter& prompter, ProgressWindow& progress, QWidget* parent = nullptr);

    // Each shows its error and returns false when a row breaks its rule.
    bool checkScheduleRow(int row);
    bool checkSchedule();
    // Sets the state's exceptionDaysError and gives the offending row in errorRow.
    bool checkExceptionDays(int& errorRow, bool focusFirst);
    void focusExceptionRow(int row);
    // Stores the value of a cell still being edited.
    void postPendingEdits();

    // The navigator's append and delete.
    void appendExceptionRow();
    void deleteExceptionRow();

    // Shows the state's time zone, schedule and exception days after a device read.
    void refresh();

    QTableView* scheduleTable() const { return scheduleTable_; }
    QTableView* exceptionTable() const { return exceptionTable_; }
    TimeZoneList* timeZoneList() const { return timeZone_; }

private:
    QWidget* buildExceptionNavigator();
    void focusedExceptionRowChanged();
    void markModified();

    MainState& state_;
    Prompter& prompter_;
    ProgressWindow& progress_;
    TimeZoneList* timeZone_ = nullptr;
    WorkScheduleModel* scheduleModel_ = nullptr;
    QTableView* scheduleTable_ = nullptr;
    ExceptionDaysModel* exceptionModel_ = nullptr;
    QTableView* exceptionTable_ = nullptr;
    bool refreshing_ = false;
};

}  // namespace kilvar

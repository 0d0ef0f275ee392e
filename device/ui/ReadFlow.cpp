/*
 * Fills the main window's state from a connected logger, one step after another. readFromDevice
 * checks the connection and lets restoreErasedLogger settle an erased logger first. It then asks
 * before replacing unsaved settings and reads the settings record, with one retry. From that
 * record it takes the serial number, the time zone and the privacy flag, then reads the cars, the
 * schedule and the exception days. Each step writes into the shared MainState, and later steps
 * depend on earlier ones: the exception days are converted with the time zone that takeTimeZone
 * has just stored.
 */
#include "device/ui/ReadFlow.h"

#include "common/ui/Prompter.h"
#include "device/CarList.h"
#include "device/Configuration.h"
#include "device/ui/ActivityList.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/InterruptedSave.h"
#include "device/ui/MainState.h"
#include "device/ui/StatusBar.h"

#include <QCoreApplication>
#include <QDate>

#include <algorithm>
#include <chrono>

namespace kilvar {

// The year used for exception days when the context supplies no currentYear hook.
int localCurrentYear()
{
    return QDate::currentDate().year();
}

namespace {

const QString notConnectedText = QStringLiteral("Device not connected.");
const QString overwriteQuestion = QString::fromLatin1(configurationText::overwriteQuestion);
const QString unreadableText =
    QStringLiteral("Unable to read the settings. Please contact the manufacturing.");
const QString noSettingsText = QString::fromLatin1(configurationText::noSettings);
const QString noCarsText = QStringLiteral("Warning: No cars are setup in device.");
// The conversion error the date functions of the toolkit report.
const QString invalidDateText = QStringLiteral("Invalid argument to date encode");

// Reads the settings record; a record that is not valid, or whose log would start past the end of
// the memory, is read once more after a pause, as the logger may still be writing it.
ReadOutcome readSettingsRecord(DeviceContext& context)
{
    MainState& state = context.state;
    if (state.connection.readSettings(state.settings) != result::success) {
        context.prompter.error(unreadableText);
        return ReadOutcome::ReadFailed;
    }
    if (state.settings.isUsable())
        return ReadOutcome::Loaded;
    context.waiter.wait(std::chrono::milliseconds(1000));
    if (state.connection.readSettings(state.settings) != result::success) {
        context.prompter.error(unreadableText);
        return ReadOutcome::ReadFailed;
    }
    if (!state.settings.isUsable()) {
        context.prompter.error(noSettingsText);
        return ReadOutcome::NoSettings;
    }
    return ReadOutcome::Loaded;
}

void takeSerialNumber(DeviceContext& context)
{
    MainState& state = context.state;
    state.serialText = std::to_string(state.settings.serialNumber);
    state.lastLoggerRead =
        LoggerRead{state.settings.serialNumber, state.settings.startDataBlock, state.connection.openCount()};
    context.status.setSerialText(QStringLiteral("Serial No: ") + QString::fromStdString(state.serialText));
}

void takeTimeZone(MainState& state)
{
    // Turns the stored hour offset into a list index. An offset of -5 becomes gmtIndexOffset - 5.
    // Offsets beyond either end are held at 0 or 2 * gmtIndexOffset, so the index always stays
    // inside the zone list.
    const int index = std::clamp(state.settings.gmtOffset + gmtIndexOffset, 0, 2 * gmtIndexOffset);
    // All three offsets start from the logger's value. readExceptionDays depends on
    // GMTOffsetSchedule being set here first.
    state.GMTOffsetSchedule = index;
    state.GMTOffsetGrid = index;
    state.GMTOffsetReport = index;
    state.noPersonal = state.settings.noPersonalLogging != 0;
}

void readCarList(DeviceContext& context)
{
    MainState& state = context.state;
    // Cleared before the read, so a failed read leaves no cars and no current car (-1). The read
    // then goes on without them.
    state.cars.clear();
    state.currentCar = -1;
    if (state.connection.readCars(state.cars) != result::success) {
        context.activity.append(noCarsText);
        context.prompter.error(noCarsText);
        return;
    }
    context.activity.append(QStringLiteral("Success reading cars"));
    for (std::size_t i = 0; i < state.cars.size(); ++i) {
        const Car& car = state.cars[i];
        // The end-mile list only grows to match the car count. It is never shrunk here.
        if (state.reportCarEndMiles.size() <= i)
            state.reportCarEndMiles.resize(i + 1);
        state.reportCarEndMiles[i].car = carEntryText(car);
        state.reportCarEndMiles[i].unit = carUnitText(car);
    }
    if (!state.cars.empty())
        state.currentCar = 0;
    // Lets pending events, such as repaints, run between the car read and the exception-day read.
    QCoreApplication::processEvents();
}

// False when a stored entry does not form a date; the read ends there.
bool readExceptionDays(DeviceContext& context)
{
    MainState& state = context.state;
    state.exceptions.clear();
    state.exceptionRows.clear();
    const int code = state.connection.readExceptions(state.exceptions);
    // Counted before the result code is checked, so the save compares against whatever the logger
    // returned, even after a failed read.
    state.exceptionDaysOnLogger = state.exceptions.size();
    if (code != result::success)
        return true;
    const int year = context.currentYear ? context.currentYear() : localCurrentYear();
    std::optional<ExceptionDays> rows =
        exceptionDaysFromDevice(state.exceptions, year, state.GMTOffsetSchedule - gmtIndexOffset);
    if (!rows) {
        context.prompter.error(invalidDateText);
        return false;
    }
    state.exceptionRows = std::move(*rows);
    return true;
}

}  // namespace

ReadOutcome readFromDevice(DeviceContext& context, const SerialNumberRead& serialNumberRead)
{
    MainState& state = context.state;
    if (!state.connection.isOpen()) {
        context.prompter.information(notConnectedText);
        context.status.showDisconnected();
        context.status.setSerialText(QStringLiteral("Serial No:"));
        return ReadOutcome::NotConnected;
    }
    context.status.setConnectionText(QStringLiteral("Connected"));
    switch (restoreErasedLogger(context)) {
    case LoggerRestore::KeptCopy:
        return ReadOutcome::Declined;
    case LoggerRestore::Failed:
        return ReadOutcome::ReadFailed;
    default:
        break;
    }
    // Asked only after restoreErasedLogger. Anything other than Yes keeps the unsaved settings and
    // stops the read.
    if (state.settingsModified && context.prompter.erasingWarning(
                                      overwriteQuestion, Prompter::Question::YesNo) != Prompter::Answer::Yes)
        return ReadOutcome::Declined;

    if (const ReadOutcome outcome = readSettingsRecord(context); outcome != ReadOutcome::Loaded)
        return outcome;
    takeSerialNumber(context);
    // Runs before the cars are read, with serialText and lastLoggerRead already set.
    if (serialNumberRead)
        serialNumberRead();
    takeTimeZone(state);
    readCarList(context);
    state.scheduleRows = workWeekFromDevice(state.settings.localSchedule);
    if (!readExceptionDays(context))
        return ReadOutcome::ReadFailed;

    // Set only when every step succeeded. An earlier return leaves settingsModified as it was.
    state.settingsLoaded = true;
    state.settingsModified = false;
    return ReadOutcome::Loaded;
}

}  // namespace kilvar

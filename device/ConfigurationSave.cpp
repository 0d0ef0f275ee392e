/*
 * Saves a configuration to the logger so that an interrupted save can be finished, and says
 * afterwards what the logger holds. saveConfiguration first writes the whole configuration to a
 * pending file and only then touches the logger. It writes through writeConfiguration and compares
 * the settings read back with the bytes it wrote. If the settings do not read back as saved,
 * readBackLogger also compares the cars and exception days with what the logger would give back.
 * saveFailureText turns the resulting SaveReport into a message. The helpers above it assemble
 * that message's parts in order.
 */
#include "device/ConfigurationSave.h"

#include "common/TextEncoding.h"
#include "device/DeviceConnection.h"
#include "device/DeviceResult.h"
#include "device/PendingSave.h"

#include <system_error>

namespace kilvar {

namespace {

using Settings = LoggerReadBack::Settings;

// Compares whole serialized records rather than fields. An invalid record is classed as erased
// before any comparison. asSaved is tested before asBefore, so a save that rewrites the same
// record counts as asSaved. An invalid `before` can never match.
Settings settingsReadBack(DeviceConnection& connection, const BasicSettings& saved,
                          const BasicSettings& before)
{
    BasicSettings back;
    if (connection.readSettings(back) != result::success)
        return Settings::unreadable;
    if (!back.isValid())
        return Settings::erased;
    if (back.toBytes() == saved.toBytes())
        return Settings::asSaved;
    if (before.isValid() && back.toBytes() == before.toBytes())
        return Settings::asBefore;
    return Settings::other;
}

// The cars as the logger gives them back: texts in Windows-1252 and cut to their fields.
std::vector<Car> storedCars(const std::vector<Car>& cars)
{
    std::vector<Car> stored;
    // Each car goes through DeviceCarRecord and back, giving the text the logger would return. A
    // car for which toCar gives no value is left out, so the comparison expects it to be missing.
    for (const Car& car : cars)
        if (std::optional<Car> back = DeviceCarRecord::fromCar(car).toCar())
            stored.push_back(std::move(*back));
    return stored;
}

// The exception days as the logger gives them back: descriptions in Windows-1252, at most 32
// bytes, and none after the 64th.
std::vector<ExceptionInterval> storedExceptions(const std::vector<ExceptionInterval>& exceptions)
{
    std::vector<ExceptionInterval> stored = exceptions;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        std::string& description = stored[i].description;
        const std::string bytes = utf8ToCp1252(description);
        // Example: a description whose Windows-1252 bytes are longer than descriptionSize is cut
        // to descriptionSize bytes, or earlier at its first NUL byte. find returns npos when there
        // is no NUL, so min picks descriptionSize. Where descriptionStoredOnLogger(i) is false the
        // description becomes empty, but the entry stays in the list.
        description = descriptionStoredOnLogger(i)
                          ? cp1252ToUtf8(bytes.substr(
                                0, std::min(bytes.find('\0'), ExceptionInterval::descriptionSize)))
                          : std::string();
    }
    return stored;
}

// The erase did not reach the logger: nothing on it changed.
bool eraseNotSent(int erase)
{
    return erase == result::commandNotSent || erase == result::notConnected;
}

void removePendingSave(SaveReport& report)
{
    std::error_code ignored;
    // A failed removal is ignored. Clearing the path still makes saveFailureText leave the pending
    // file out of its message.
    std::filesystem::remove(report.pendingFile, ignored);
    report.pendingFile.clear();
}

std::string failedSteps(const SaveResults& writes)
{
    // A failed erase or settings write is reported as the settings error alone, without the car or
    // exception messages.
    if (writes.erase != result::success || writes.settings != result::success)
        return configurationText::settingsError;
    std::string lines;
    // A write that was never attempted (no value) is treated as success. The non-empty messages
    // are joined one per line.
    for (const std::string& message : {carsWriteMessage(writes.cars.value_or(result::success)),
                                       exceptionsWriteMessage(writes.exceptions.value_or(result::success))})
        if (!message.empty())
            lines += (lines.empty() ? "" : "\n") + message;
    // Every write succeeded, but the settings did not read back as written.
    return lines.empty() ? configurationText::settingsError : lines;
}

std::string newSettingsText(const LoggerReadBack& back)
{
    // Reached only when the settings read back as saved; the two flags choose among four
    // sentences.
    if (back.carsAsSaved && back.exceptionsAsSaved)
        return "The logger holds the new settings, cars and exception days.";
    if (back.exceptionsAsSaved)
        return "The logger holds the new settings and exception days, but not all of the cars.";
    if (back.carsAsSaved)
        return "The logger holds the new settings and cars, but not all of the exception days.";
    return "The logger holds the new settings, but not all of the cars and exception days.";
}

std::string holdingText(const SaveReport& report)
{
    // Tested before the read-back: an erase that never reached the logger settles what it holds,
    // whatever the read-back says.
    if (eraseNotSent(report.writes.erase))
        return "The erase of its settings did not reach the logger, so nothing was written: it holds its "
               "configuration as it was before the save.";
    switch (report.readBack.settings) {
    case Settings::unreadable:
        return "The logger could not be read back, so what it holds now is not known: it may have been "
               "unplugged.";
    case Settings::erased:
        return "The logger now holds no settings, no cars and no exception days.";
    case Settings::asBefore:
        return "The logger did not erase its settings, so nothing was written: it holds its configuration as "
               "it was before the save.";
    case Settings::other:
        return "The logger holds settings other than the ones saved.";
    case Settings::asSaved:
        break;
    }
    return newSettingsText(report.readBack);
}

}  // namespace

LoggerReadBack readBackLogger(DeviceConnection& connection, const DeviceConfiguration& saved,
                              const BasicSettings& before)
{
    LoggerReadBack back;
    // The cars and exception days are read only after the settings match. Otherwise both flags
    // stay false.
    back.settings = settingsReadBack(connection, saved.settings, before);
    if (back.settings != Settings::asSaved)
        return back;
    std::vector<Car> cars;
    // A failed read counts the same as a mismatch.
    back.carsAsSaved = connection.readCars(cars) == result::success && cars == storedCars(saved.cars);
    std::vector<ExceptionInterval> exceptions;
    back.exceptionsAsSaved = connection.readExceptions(exceptions) == result::success &&
                             exceptions == storedExceptions(saved.exceptions);
    return back;
}

SaveReport saveConfiguration(DeviceConnection& connection, const DeviceConfiguration& configuration,
                             const BasicSettings& before, const std::filesystem::path& dataFolder)
{
    SaveReport report;
    // A closed connection is reported as an erase that could not be sent. The journal stays
    // successful and no pending file is made or named.
    if (!connection.isOpen()) {
        report.writes.erase = result::notConnected;
        return report;
    }
    const std::filesystem::path pending = pendingSavePath(dataFolder, configuration.settings.serialNumber);
    // The pending file is named by the serial number being saved. Without a data folder the
    // journal fails and nothing is sent to the logger.
    report.journal = dataFolder.empty()
                         ? Status::failure("There is no application data folder (HOME is not set).")
                         : writePendingSave(pending, configuration);
    if (!report.journal)
        return report;
    // Set only after the journal is written, so every later return either keeps this path or
    // clears it through removePendingSave.
    report.pendingFile = pending;

    report.writes = writeConfiguration(connection, configuration);
    // Fast path: when every write succeeded and the settings match, the cars and exception days
    // are taken as saved without being read. The pending file is removed and the report is
    // complete.
    if (report.writes.allWritten()) {
        report.readBack.settings = settingsReadBack(connection, configuration.settings, before);
        if (report.readBack.settings == Settings::asSaved) {
            report.readBack.carsAsSaved = true;
            report.readBack.exceptionsAsSaved = true;
            removePendingSave(report);
            return report;
        }
    }
    // Any failure gets a full read-back, so the message can say what the logger holds. The pending
    // file is dropped only when the erase failed and the logger is known to be unchanged. It is
    // kept, for example, when the erase succeeded but a later write failed.
    report.readBack = readBackLogger(connection, configuration, before);
    // An erase the logger did not carry out left it as it was: there is nothing to finish.
    if (report.writes.erase != result::success &&
        (eraseNotSent(report.writes.erase) || report.readBack.settings == Settings::asBefore))
        removePendingSave(report);
    return report;
}

std::string saveFailureText(const SaveReport& report, std::string_view remedy)
{
    // Checks run in order of how early the save stopped: journal, then connection, then the steps
    // written to the logger.
    if (report.complete())
        return {};
    if (!report.journal)
        return "Nothing was written to the logger. A save first keeps what it writes in a file, so that it "
               "can be finished if it is interrupted, and that file could not be written: " +
               report.journal.message() + ". Please make room on the disk and save again.";
    if (report.writes.erase == result::notConnected)
        return configurationText::notConnected;
    std::string text = failedSteps(report.writes) + "\n\n";
    // The erase's own code is added only when the command reached the logger, for example the
    // logger's error byte or a reply that never arrived.
    if (report.writes.erase != result::success && !eraseNotSent(report.writes.erase))
        text += deviceResultText({report.writes.erase, DeviceOperation::command}) + " ";
    text += holdingText(report);
    if (!report.pendingFile.empty())
        text += " Everything the save writes is kept in " + report.pendingFile.string() + ": " +
                std::string(remedy);
    return text;
}

}  // namespace kilvar

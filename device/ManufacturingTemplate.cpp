#include "device/ManufacturingTemplate.h"

#include "device/ManufacturingSettings.h"
#include "device/TemplateLog.h"

#include <limits>

namespace kilvar {

namespace {

// Sets the flag for the lifetime of a run.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~RunningFlag() { flag_ = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& flag_;
};

class TemplateRun {
public:
    TemplateRun(TemplateOperations& operations, TemplateLog& log) : operations_(operations), log_(log) {}

    // Logs a step's success; a failure aborts the run with its message, shown and logged.
    bool check(bool succeeded, std::string_view done, std::string_view failed)
    {
        if (!succeeded) {
            operations_.error(failed);
            write(failed);
            return false;
        }
        write(done);
        return true;
    }

    // A line in the log alone.
    void note(std::string_view message) { write(message); }

    void finish()
    {
        operations_.information(templateText::finished);
        write(templateText::finished);
    }

    // A log that could not be written does not stop the run, but the operator learns of it once,
    // at the end, rather than looking for lines that are not there.
    void reportDroppedEntries()
    {
        if (dropped_)
            operations_.information("Log Write Error: Unable to write to the log file " +
                                    log_.path().string() +
                                    ". Check that the folder exists and can be written.");
    }

private:
    void write(std::string_view message)
    {
        switch (log_.append(message)) {
        case TemplateLog::Entry::written:
            break;
        case TemplateLog::Entry::writtenWithoutTime:
            operations_.information(templateText::timeFailed);
            break;
        case TemplateLog::Entry::dropped:
            dropped_ = true;
            break;
        }
    }

    TemplateOperations& operations_;
    TemplateLog& log_;
    bool dropped_ = false;
};

// The ticked steps in the template's order; false when one failed.
bool runSteps(const TemplateSteps& steps, TemplateOperations& operations, TemplateRun& run)
{
    using namespace templateText;
    if (steps.reset && !run.check(operations.resetDevice(), resetDone, resetFailed))
        return false;
    if (steps.initDevice && !run.check(operations.initDevice(), initDone, initFailed))
        return false;
    // The number the serial box held before this run: a run that fails after the increment did not
    // give the new number to a logger, so the box goes back and the next logger gets it.
    std::optional<std::string> serialBefore;
    if (steps.addToSerialNumber) {
        // The box keeps the new number, so the next run goes on from it.
        const std::string before = operations.serialNumberText();
        const std::optional<std::uint32_t> serial =
            incrementSerialNumber(before, operations.serialIncrementText());
        if (serial)
            operations.setSerialNumberText(std::to_string(*serial));
        if (!run.check(serial.has_value(), serialNumberLogText(operations.serialNumberText()), serialFailed))
            return false;
        serialBefore = before;
    }
    const auto giveSerialNumberBack = [&] {
        if (!serialBefore)
            return false;
        run.note(serialNumberNotUsedLogText(operations.serialNumberText()));
        operations.setSerialNumberText(*serialBefore);
        return false;
    };
    if (steps.setDefaultCar && !run.check(operations.setDefaultCar(), carDone, carFailed))
        return giveSerialNumberBack();
    // With a default car ticked, saving the settings also writes the car list.
    if (steps.saveSettings && !run.check(operations.saveSettings(), saveDone, saveFailed))
        return giveSerialNumberBack();
    return true;
}

}  // namespace

std::string serialNumberLogText(std::string_view serial)
{
    return "Serial Number (" + std::string(serial) + ") was setup.";
}

std::string serialNumberNotUsedLogText(std::string_view serial)
{
    return "Serial Number (" + std::string(serial) +
           ") was not given to this logger, as its settings were not saved: the next run sets it up again.";
}

std::optional<std::uint32_t> incrementSerialNumber(std::string_view serial, std::string_view increment)
{
    constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
    const std::optional<std::uint32_t> base = boxNumber(serial, largest);
    const std::optional<std::uint32_t> step = boxNumber(increment, largest);
    if (!base || !step || *step > largest - *base)
        return std::nullopt;
    return *base + *step;
}

void runTemplate(const TemplateSteps& steps, TemplateOperations& operations, TemplateLog& log,
                 bool& templateRunning)
{
    const RunningFlag running(templateRunning);
    log.remove();
    TemplateRun run(operations, log);
    if (runSteps(steps, operations, run))
        run.finish();
    run.reportDroppedEntries();
}

}  // namespace kilvar

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kilvar {

class TemplateLog;

// The boxes a production operator ticks once and then runs logger after logger.
struct TemplateSteps {
    bool reset = false;              // "1) Reset"
    bool initDevice = false;         // "2) Init Device"
    bool setDefaultCar = false;      // "3) Set Default Car"
    bool addToSerialNumber = false;  // "4) Serial No +"
    bool saveSettings = false;       // "5) Save Settings"
};

namespace templateText {
inline constexpr std::string_view resetFailed =
    "Template Error: Resetting the device was not successful. Template was aborted.";
inline constexpr std::string_view resetDone = "Resetting Device was Successful.";
inline constexpr std::string_view initFailed =
    "Template Error: Unable to initialize the device. Template was aborted.";
inline constexpr std::string_view initDone = "Erasing/Init Device was successfull.";
inline constexpr std::string_view serialFailed =
    "Template Error: Unable to set serial number. Template was aborted.";
inline constexpr std::string_view carFailed =
    "Template Error: Car was not setup due to an error. Template was aborted.";
inline constexpr std::string_view carDone = "Template Car Settings were saved.";
inline constexpr std::string_view saveFailed = "Template Error: Settings were not saved to device.";
inline constexpr std::string_view saveDone = "Settings were saved to device.";
inline constexpr std::string_view finished = "Template has been run. See log file for more information.";
inline constexpr std::string_view timeFailed =
    "Log Write Error: Unable to format date-time for log messages.";
}  // namespace templateText

// "Serial Number (42) was setup."
std::string serialNumberLogText(std::string_view serial);

// The log's line when a run that set up a serial number failed before the settings were saved:
// the box goes back to the number before, for the next logger.
std::string serialNumberNotUsedLogText(std::string_view serial);

// Step "4) Serial No +": the serial box's number plus the increment box's number. Empty when a box
// holds no number or the sum does not fit the record's 32 bits, so that a serial number never wraps.
std::optional<std::uint32_t> incrementSerialNumber(std::string_view serial, std::string_view increment);

// What the template asks of the page it runs on. Each step shows its own messages and answers
// whether it succeeded.
class TemplateOperations {
public:
    virtual ~TemplateOperations() = default;

    virtual bool resetDevice() = 0;
    virtual bool initDevice() = 0;
    virtual bool setDefaultCar() = 0;
    virtual bool saveSettings() = 0;

    virtual std::string serialNumberText() const = 0;
    virtual std::string serialIncrementText() const = 0;
    virtual void setSerialNumberText(const std::string& text) = 0;

    virtual void information(std::string_view text) = 0;
    virtual void error(std::string_view text) = 0;
};

// "Run Template": starts the log afresh and runs the ticked steps in the order reset, init, serial
// number, default car, save settings. The first failing step aborts the run with its template
// message (shown and logged); the logger keeps what the steps before it did, and a serial number
// set up before the failure stays for the next logger. templateRunning is
// true from the start of the run to its end, however it ends.
void runTemplate(const TemplateSteps& steps, TemplateOperations& operations, TemplateLog& log,
                 bool& templateRunning);

}  // namespace kilvar

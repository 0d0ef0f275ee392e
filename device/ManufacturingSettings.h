#pragma once

#include "device/BasicSettings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kilvar {

// The file whose presence in the working directory at start-up opens the manufacturing page and
// its help page.
inline constexpr std::string_view manufacturingMarker = "VORTEK519083BIX640275918366KUMLANT207";
bool manufacturingMarkerPresent();

// The number boxes of the manufacturing page, in the page's order. Each box holds digits only.
enum class ManufacturingField {
    validityFlag,
    serialNumber,
    startMode,
    blinking,
    degreeDifferenceToLog,
    minuteDifferenceToLog,
    fractionalDifferenceToLog,
    minSpeedToLog,
    logInterval,
    scheduleOffset,
    exceptionsPage,
    carsPage,
    startDataBlock,
    detectingSignalInterval,
    inactivityBeforeHibernate,
    voltageThreshold,
};
inline constexpr std::size_t manufacturingFieldCount = 16;

struct ManufacturingFieldInfo {
    std::string_view controlName;  // the box's name on the page
    std::string_view label;
    std::string_view defaultText;
    std::uint32_t maxValue;  // the largest value the record's field holds
    int maxDigits;           // how many digits the operator may type; a value read may be longer
    bool readOnly;
};

const ManufacturingFieldInfo& fieldInfo(ManufacturingField field);

// The texts of the number boxes, indexed by ManufacturingField.
class ManufacturingTexts {
public:
    // The defaults a fresh page shows.
    ManufacturingTexts();

    const std::string& operator[](ManufacturingField field) const { return texts_[index(field)]; }
    std::string& operator[](ManufacturingField field) { return texts_[index(field)]; }

private:
    static std::size_t index(ManufacturingField field) { return static_cast<std::size_t>(field); }
    std::array<std::string, manufacturingFieldCount> texts_;
};

// Read Settings: every field as a decimal number, start mode "1" when any work bit is set, blinking
// "1" when its bit is set. The validity flag is shown as it is, not examined.
ManufacturingTexts manufacturingTexts(const BasicSettings& settings);

// Save Settings: a fresh record from the boxes and the time zone of the mile-tracking editor; no
// personal-logging switch, both schedules at their unused default, the reserved bytes erased.
// A box that holds no number, or one too large for its field, gives the error text instead: the
// record is not written with a value other than the one on screen. So does a record that cannot be
// a logger's: a validity flag other than 165, a start block outside 1 to 2047, and the pages of the
// cars and exception days and the schedule's offset other than where the logger keeps them.
struct ManufacturingRecord {
    std::optional<BasicSettings> settings;
    std::string error;
};
ManufacturingRecord manufacturingRecord(const ManufacturingTexts& texts, int gmtOffset);

// A box's whole text as an unsigned number up to max; blanks around it are allowed.
std::optional<std::uint32_t> boxNumber(std::string_view text, std::uint32_t max);

}  // namespace kilvar

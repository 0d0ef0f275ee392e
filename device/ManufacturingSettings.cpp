/*
 * Backs a manufacturing page of text boxes, one per basic-settings field, with a fixed table
 * giving each field a label, a default text and a largest value. manufacturingTexts fills the
 * boxes from a settings record; manufacturingRecord parses them back in table order, stops at the
 * first box without a fitting number, sets the offset, schedules and reserved bytes itself, and
 * refuses a record whose fixed fields differ from what the logger and program use.
 * manufacturingMarkerPresent looks for a marker file in the working directory.
 */
#include "device/ManufacturingSettings.h"

#include "device/Car.h"
#include "device/DeviceConnection.h"
#include "device/ExceptionInterval.h"

#include <charconv>
#include <filesystem>

namespace kilvar {

namespace {

constexpr std::uint32_t max8 = 0xFF;
constexpr std::uint32_t max16 = 0xFFFF;

// Rows stand in ManufacturingField order: fieldInfo and the ManufacturingTexts constructor both
// index this table by the field's number.
constexpr std::array<ManufacturingFieldInfo, manufacturingFieldCount> fields{{
    {"ValidityFlagEdit", "Validity Flag (0xA5)", "165", max8, 3, true},
    {"SerialEdit1", "Serial Number", "0", 0xFFFF'FFFF, 9, false},
    {"startModeEdit", "Start Mode (pers=0,  work=1)", "1", 9, 1, false},
    {"blinkingEdit", "Blinking (ON=1,  OFF=0)", "0", 9, 1, false},
    {"degreeDifferenceToLog", "Degree Difference To Log", "0", max8, 3, true},
    {"minuteDiferenceToLog", "Minute Difference To Log", "0", max8, 3, true},
    {"FracDiferenceTolog", "Fractional Difference to Log", "300", max16, 5, false},
    {"minSpeedToLogEdit", "Minimum Speed to Log(miles/hour)", "5", max8, 3, false},
    {"logAtIntervalEdit", "Log at interval secconds", "3", max8, 3, false},
    {"scheduleOffset", "Schedule Offset (Block 0, Page 0)", "26", max16, 5, true},
    {"exceptionPageEdit", "Exceptions Page (Block 0)", "58", max8, 3, true},
    {"carsPageEdit", "Cars Page (Block 0)", "59", max8, 3, true},
    {"startDataBlokEdit", "Start Data Storage Block", "1", max16, 5, true},
    {"detectingSignalInterval", "Time in hibernate (1 point = 3 sec)", "60", max16, 5, false},
    {"inactivityBeforeHibernate", "Inactivity Before Hibernate", "300", max16, 5, false},
    {"voltageTreshold", "Voltage Threshold", "2900", max16, 5, false},
}};

using F = ManufacturingField;

std::string numberText(std::uint32_t value)
{
    return std::to_string(value);
}

// Reads every box, stopping at the first that holds no fitting number.
class BoxReader {
public:
    // Holds a reference, so the texts must outlive the reader.
    explicit BoxReader(const ManufacturingTexts& texts) : texts_(texts) {}

    template <typename Field> void read(F field, Field& target)
    {
        // After the first bad box later reads leave their targets unchanged, so only that box is
        // reported.
        if (!error.empty())
            return;
        const std::string& text = texts_[field];
        const ManufacturingFieldInfo& info = fieldInfo(field);
        if (const std::optional<std::uint32_t> value = boxNumber(text, info.maxValue)) {
            // boxNumber has already bounded the value to this field's largest value.
            target = static_cast<Field>(*value);
            return;
        }
        // A box holding "abc" for Blinking gives "'abc' is not a valid value for "Blinking (ON=1,
        // OFF=0)": enter a whole number from 0 to 9."
        error = "'" + text + "' is not a valid value for \"" + std::string(info.label) +
                "\": enter a whole number from 0 to " + numberText(info.maxValue) + ".";
    }

    std::string error;

private:
    const ManufacturingTexts& texts_;
};

std::string notValid(const ManufacturingTexts& texts, F field, std::string_view why)
{
    return "'" + texts[field] + "' is not a valid value for \"" + std::string(fieldInfo(field).label) +
           "\": " + std::string(why);
}

// The fields the logger and this program rely on, which the page shows read-only. A record read
// from an erased logger shows 255 and 65535 in them; written back, it would not be a logger's
// record at all.
std::string fixedFieldError(const BasicSettings& settings, const ManufacturingTexts& texts)
{
    const BasicSettings defaults = BasicSettings::manufacturingDefaults();
    // Checked in this order; only the first mismatch is reported.
    if (!settings.isValid())
        return notValid(texts, F::validityFlag, "a settings record is valid only with 165.");
    // Accepts blocks 1 to blockCount - 1.
    if (settings.startDataBlock < 1 || settings.startDataBlock >= blockCount)
        return notValid(texts, F::startDataBlock,
                        "the log starts in a block from 1 to " + std::to_string(blockCount - 1) + ".");
    if (settings.exceptionsPage != exceptionEntriesPage)
        return notValid(texts, F::exceptionsPage,
                        "the logger keeps its exception days on page " +
                            std::to_string(exceptionEntriesPage) + ".");
    if (settings.carsPage != carsFirstPage)
        return notValid(texts, F::carsPage,
                        "the logger keeps its cars from page " + std::to_string(carsFirstPage) + " on.");
    // The offset must equal the one BasicSettings::manufacturingDefaults gives, not merely fit in
    // 16 bits.
    if (settings.scheduleOffset != defaults.scheduleOffset)
        return notValid(texts, F::scheduleOffset,
                        "the work schedule starts at byte " + std::to_string(defaults.scheduleOffset) +
                            " of the record.");
    return {};
}

}  // namespace

bool manufacturingMarkerPresent()
{
    std::error_code ignored;
    // The error_code overloads make a failure yield false instead of throwing.
    return std::filesystem::exists(std::filesystem::current_path(ignored) / manufacturingMarker, ignored);
}

const ManufacturingFieldInfo& fieldInfo(ManufacturingField field)
{
    // No bounds check: field must be one of the manufacturingFieldCount fields of the table.
    return fields[static_cast<std::size_t>(field)];
}

ManufacturingTexts::ManufacturingTexts()
{
    for (std::size_t i = 0; i < manufacturingFieldCount; ++i)
        texts_[i] = std::string(fields[i].defaultText);
}

std::optional<std::uint32_t> boxNumber(std::string_view text, std::uint32_t max)
{
    // Only spaces are trimmed; a tab or any other character then fails the digit check, and an
    // empty or all-space box gives no value.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(' ') + 1 - first);
    if (text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    // Parsed as 64 bits so that a number above 0xFFFFFFFF still fails the max check, and one
    // beyond 64 bits fails as out of range: " 42 " with a maximum of 255 gives 42, "256" gives
    // none.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

ManufacturingTexts manufacturingTexts(const BasicSettings& settings)
{
    ManufacturingTexts texts;
    texts[F::validityFlag] = numberText(settings.validityFlag);
    texts[F::serialNumber] = numberText(settings.serialNumber);
    // The two mode bits are shown as 0 or 1.
    texts[F::startMode] = settings.startsInWorkMode() ? "1" : "0";
    texts[F::blinking] = settings.blinks() ? "1" : "0";
    texts[F::degreeDifferenceToLog] = numberText(settings.degreeDifferenceToLog);
    texts[F::minuteDifferenceToLog] = numberText(settings.minuteDifferenceToLog);
    texts[F::fractionalDifferenceToLog] = numberText(settings.fractionalDifferenceToLog);
    texts[F::minSpeedToLog] = numberText(settings.minSpeedToLog);
    texts[F::logInterval] = numberText(settings.logInterval);
    texts[F::scheduleOffset] = numberText(settings.scheduleOffset);
    texts[F::exceptionsPage] = numberText(settings.exceptionsPage);
    texts[F::carsPage] = numberText(settings.carsPage);
    texts[F::startDataBlock] = numberText(settings.startDataBlock);
    texts[F::detectingSignalInterval] = numberText(settings.detectingSignalInterval);
    texts[F::inactivityBeforeHibernate] = numberText(settings.inactivityBeforeHibernate);
    texts[F::voltageThreshold] = numberText(settings.voltageThreshold);
    return texts;
}

ManufacturingRecord manufacturingRecord(const ManufacturingTexts& texts, int gmtOffset)
{
    BasicSettings settings;
    // Start mode and blinking are parsed into temporaries because the record takes them only
    // through setMode, where any nonzero number counts as on.
    std::uint32_t startMode = 0;
    std::uint32_t blinking = 0;
    BoxReader boxes(texts);
    boxes.read(F::validityFlag, settings.validityFlag);
    boxes.read(F::serialNumber, settings.serialNumber);
    boxes.read(F::startMode, startMode);
    boxes.read(F::blinking, blinking);
    boxes.read(F::degreeDifferenceToLog, settings.degreeDifferenceToLog);
    boxes.read(F::minuteDifferenceToLog, settings.minuteDifferenceToLog);
    boxes.read(F::fractionalDifferenceToLog, settings.fractionalDifferenceToLog);
    boxes.read(F::minSpeedToLog, settings.minSpeedToLog);
    boxes.read(F::logInterval, settings.logInterval);
    boxes.read(F::scheduleOffset, settings.scheduleOffset);
    boxes.read(F::exceptionsPage, settings.exceptionsPage);
    boxes.read(F::carsPage, settings.carsPage);
    boxes.read(F::startDataBlock, settings.startDataBlock);
    boxes.read(F::detectingSignalInterval, settings.detectingSignalInterval);
    boxes.read(F::inactivityBeforeHibernate, settings.inactivityBeforeHibernate);
    boxes.read(F::voltageThreshold, settings.voltageThreshold);
    if (!boxes.error.empty())
        return {std::nullopt, boxes.error};

    // The offset comes from the caller, not from a box.
    settings.gmtOffset = static_cast<std::int8_t>(gmtOffset);
    settings.noPersonalLogging = 0;
    settings.setMode(startMode != 0, blinking != 0);
    // The page edits no schedule: every entry of both schedules gets the same fixed value, and the
    // reserved bytes are all set to 0xFF.
    settings.deviceSchedule.fill({0, 8, 0, 12, 59});
    settings.localSchedule.fill({0, 8, 0, 12, 59});
    settings.reserved.fill(0xFF);
    // The fixed fields are checked after every box has parsed, so a box can hold a valid number
    // and still be refused here.
    if (std::string error = fixedFieldError(settings, texts); !error.empty())
        return {std::nullopt, std::move(error)};
    // A record comes with an empty error text.
    return {settings, {}};
}

}  // namespace kilvar

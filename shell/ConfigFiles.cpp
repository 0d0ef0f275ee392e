/*
 * Turns the two INI preference files into the option structs and back, through IniFile. Each load
 * first runs readPreferenceFile, whose problem outranks every other, then reads its keys through
 * one PreferenceReader, so the replaced values of all keys read that way land in a single message.
 * Each save starts from the file as it stands, via loadForUpdate, and returns without writing when
 * that fails, so keys the save does not touch survive. The device profile's [Car] section is
 * erased and rewritten whole; every other key is overwritten one by one.
 */
#include "shell/ConfigFiles.h"

#include "common/IniFile.h"
#include "common/NumberText.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace kilvar {

namespace {

// Section names as they stand in the files; [Car] holds the privacy box and, in the device
// profile, the odometer rows.
constexpr std::string_view appSection = "App";
constexpr std::string_view carSection = "Car";
constexpr std::string_view mapViewSection = "MapView";
constexpr std::string_view printReportSection = "PrintReport";
constexpr std::string_view windowSection = "Window";
constexpr std::string_view foldersSection = "Folders";

// The file as it stands, for a save that keeps what it does not write. A file that exists but
// cannot be read, or is too large to be read, is not replaced: that would drop its other settings.
Status loadForUpdate(const std::filesystem::path& file, IniFile& ini)
{
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(file, error).type();
    // A missing file is no problem: the save then starts from an empty IniFile.
    if (type == std::filesystem::file_type::not_found)
        return Status::success();
    // Besides a file that cannot be opened, a folder or any other non-regular path also stops the
    // save.
    if (type != std::filesystem::file_type::regular || !std::ifstream(file, std::ios::binary))
        return Status::failure("Unable to read " + file.string() + "; the settings were not saved.");
    Status problem = Status::success();
    ini = IniFile::load(file, &problem);
    // A failed load is reported as a file too large to read, and nothing is written.
    if (!problem)
        return Status::failure(IniFile::tooLargeText(file, "the settings were not saved"));
    return Status::success();
}

constexpr int lastTimeZoneEntry = 24;  // +12 hours

// "4 (GMT -8 hours)"
std::string timeZoneText(int entry)
{
    // Entry 4 gives hours -8 and "4 (GMT -8 hours)"; entry 12 gives "12 (GMT)"; entry 15 gives "15
    // (GMT +3 hours)".
    const int hours = entry - 12;
    return std::to_string(entry) +
           (hours == 0 ? std::string(" (GMT)")
                       : " (GMT " + std::string(hours > 0 ? "+" : "") + std::to_string(hours) + " hours)");
}

// Reads the values of a preference file, each with its default when it is missing. A value that is
// there but cannot be right (not a whole number, or outside the choices it stands for) also gives
// the default, which the next save writes in its place, and is named among the problems.
class PreferenceReader {
public:
    explicit PreferenceReader(const IniFile& ini) : ini_(ini) {}

    bool tick(std::string_view section, std::string_view key, bool defaultValue)
    {
        // Ticks are 0 or 1 in the file: "Summary=2" under [PrintReport] with default true yields
        // true and the problem "[PrintReport] Summary=2: 1".
        return choice(section, key, defaultValue ? 1 : 0, 1, std::to_string(defaultValue ? 1 : 0)) != 0;
    }
    int timeZone(std::string_view section, std::string_view key)
    {
        // Entries 0 to 24 are valid; a bad value is listed with the default's text, "4 (GMT -8
        // hours)".
        return choice(section, key, defaultTimeZoneEntry, lastTimeZoneEntry,
                      timeZoneText(defaultTimeZoneEntry));
    }
    int unit(std::string_view section, std::string_view key)
    {
        return choice(section, key, 0, 1, "0 (miles)");
    }

    // Names the file and every value that was replaced; success when none was.
    Status status(const std::filesystem::path& file) const
    {
        if (problems_.empty())
            return Status::success();
        std::string text = "Some settings in " + file.string() +
                           " cannot be right; their defaults are used instead and saved in their place:";
        for (const std::string& problem : problems_)
            text += "\n" + problem;
        return Status::failure(text);
    }

private:
    // A value from 0 to last.
    int choice(std::string_view section, std::string_view key, int defaultValue, int last,
               const std::string& defaultText)
    {
        // A missing key takes its default silently; only a present but bad value is listed.
        if (!ini_.keyExists(section, key))
            return defaultValue;
        const std::string value = ini_.readString(section, key, "");
        const std::optional<std::int64_t> number = parseWholeNumber(value);
        // A negative number, one above last, or text that is no whole number all fall through to
        // the problem list.
        if (number && *number >= 0 && *number <= last)
            return static_cast<int>(*number);
        problems_.push_back("[" + std::string(section) + "] " + std::string(key) + "=" + value + ": " +
                            defaultText);
        return defaultValue;
    }

    const IniFile& ini_;
    std::vector<std::string> problems_;
};

// The file's settings; none, with the reason in `problem`, when it is too large, cannot be read or
// is no settings file at all (a folder, or text without a single section).
IniFile readPreferenceFile(const std::filesystem::path& file, Status& problem)
{
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(file, error).type();
    // A missing file gives an empty IniFile and leaves `problem` as the caller set it.
    if (type == std::filesystem::file_type::not_found)
        return IniFile();
    IniFile ini = IniFile::load(file, &problem);
    // A failed load, its reason already in `problem`, or a file with at least one section is
    // returned as it is.
    if (!problem || !ini.sectionNames().empty())
        return ini;
    const Status unreadable = Status::failure("The settings file " + file.string() +
                                              " could not be read; the default settings are used.");
    std::ifstream in(file, std::ios::binary);
    if (type != std::filesystem::file_type::regular || !in) {
        problem = unreadable;
        return ini;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A file without sections counts as unreadable only when it holds more than blanks and line
    // breaks; an empty or blank file just gives every default.
    if (text.find_first_not_of(" \t\r\n") != std::string::npos)
        problem = unreadable;
    return ini;
}

// Both files read these keys through the caller's reader, so their bad values join its one problem
// list.
void readGridOptions(PreferenceReader& read, TripsGridOptions& grid)
{
    grid.gmtOffsetGrid = read.timeZone(mapViewSection, "GMTOffset");
    grid.showPersonal = read.tick(mapViewSection, "Personal", true);
    grid.showWork = read.tick(mapViewSection, "Work", true);
}

void readReportKinds(PreferenceReader& read, ReportOptions& report)
{
    report.summaryReport = read.tick(printReportSection, "Summary", true);
    report.detailReport = read.tick(printReportSection, "Detail", false);
    report.reportMilesKm = read.unit(printReportSection, "SI");
    report.useMileEstimation = read.tick(printReportSection, "PrintReport", false);
}

// "12,34,56"; empty when any part is not a whole number.
std::vector<int> readNumberList(const IniFile& ini, std::string_view key)
{
    std::vector<int> numbers;
    const std::string value = ini.readString(windowSection, key, "");
    std::string_view text = value;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::optional<std::int64_t> number = parseWholeNumber(text.substr(0, comma));
        // The bound keeps the cast to int in range; "12,x,56" or "-1" gives an empty list.
        if (!number || *number < 0 || *number > 1'000'000)
            return {};
        numbers.push_back(static_cast<int>(*number));
        // With no comma left the whole rest is dropped, so "12,34" ends after 34; a missing key
        // reads as "" and gives an empty list.
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return numbers;
}

void writeNumberList(IniFile& ini, std::string_view key, const std::vector<int>& numbers)
{
    std::string text;
    for (const int number : numbers) {
        if (!text.empty())
            text += ',';
        // Written in the form readNumberList reads back: {12, 34} becomes "12,34".
        text += std::to_string(number);
    }
    ini.writeString(windowSection, key, text);
}

WindowLayout readWindowLayout(const IniFile& ini)
{
    WindowLayout layout;
    WindowLayout::Frame frame;
    frame.left = ini.readInteger(windowSection, "Left", 0);
    frame.top = ini.readInteger(windowSection, "Top", 0);
    frame.width = ini.readInteger(windowSection, "Width", 0);
    frame.height = ini.readInteger(windowSection, "Height", 0);
    // A zero or negative width or height, as when the keys are missing, leaves the frame empty.
    if (frame.width > 0 && frame.height > 0)
        layout.frame = frame;
    layout.maximized = ini.readBool(windowSection, "Maximized", false);
    layout.tripsSplitter = readNumberList(ini, "TripsSplitter");
    layout.tripsColumnWidths = readNumberList(ini, "TripsColumns");
    return layout;
}

void writeWindowLayout(IniFile& ini, const WindowLayout& layout)
{
    // Maximized is written only with a frame; without one, the file keeps the frame and Maximized
    // it had, since the save starts from it.
    if (layout.frame) {
        ini.writeInteger(windowSection, "Left", layout.frame->left);
        ini.writeInteger(windowSection, "Top", layout.frame->top);
        ini.writeInteger(windowSection, "Width", layout.frame->width);
        ini.writeInteger(windowSection, "Height", layout.frame->height);
        ini.writeBool(windowSection, "Maximized", layout.maximized);
    }
    // An empty list is not written, so the file's earlier list stays.
    if (!layout.tripsSplitter.empty())
        writeNumberList(ini, "TripsSplitter", layout.tripsSplitter);
    if (!layout.tripsColumnWidths.empty())
        writeNumberList(ini, "TripsColumns", layout.tripsColumnWidths);
}

DialogFolders readDialogFolders(const IniFile& ini)
{
    return {ini.readString(foldersSection, "Export", ""), ini.readString(foldersSection, "PDF", ""),
            ini.readString(foldersSection, "DataFile", "")};
}

// A folder name with a line break in it would end its line in the file, and what follows it would
// be read as settings of their own: such a folder is not kept.
void writeDialogFolders(IniFile& ini, const DialogFolders& folders)
{
    const std::pair<std::string_view, const std::string*> keys[] = {{"Export", &folders.exportFolder},
                                                                    {"PDF", &folders.pdfFolder},
                                                                    {"DataFile", &folders.dataFileFolder}};
    // An empty folder is skipped too, leaving the file's earlier value in place.
    for (const auto& [key, folder] : keys)
        if (!folder->empty() && folder->find_first_of("\r\n") == std::string::npos)
            ini.writeString(foldersSection, key, *folder);
}

struct OdometerValueParts {
    std::string carId;
    std::string endReading;
    std::string type;
};

// "2. FORD_0_Km": the type after the last "_", the end reading after the "_" before it, the car id
// before that. None when a "_" is missing.
std::optional<OdometerValueParts> splitOdometerValue(std::string_view value)
{
    const std::size_t typeSeparator = value.rfind('_');
    // A "_" at position 0 is rejected here, since typeSeparator - 1 would wrap around.
    if (typeSeparator == std::string_view::npos || typeSeparator == 0)
        return std::nullopt;
    // Both searches run from the right, so a car id may hold underscores: "A_B_5_Mile" gives car
    // "A_B", reading "5" and type "Mile".
    const std::size_t readingSeparator = value.rfind('_', typeSeparator - 1);
    if (readingSeparator == std::string_view::npos)
        return std::nullopt;
    return OdometerValueParts{
        std::string(value.substr(0, readingSeparator)),
        std::string(value.substr(readingSeparator + 1, typeSeparator - readingSeparator - 1)),
        std::string(value.substr(typeSeparator + 1))};
}

// The rows of the [Car] section. A damaged CarCnt cannot make the grid larger than the section's
// keys could fill.
Status readOdometerRows(const IniFile& ini, const std::filesystem::path& file, std::vector<OdometerRow>& rows)
{
    // The section's key count also includes CarCnt and Personal, and it bounds the rows: a section
    // of four keys caps a CarCnt of 1000 at four, and a negative CarCnt gives none.
    const auto keys = static_cast<std::int64_t>(ini.keyNames(carSection).size());
    const auto count =
        static_cast<std::size_t>(std::clamp<std::int64_t>(ini.readInteger(carSection, "CarCnt", 0), 0, keys));
    // The grid grows to the count but never shrinks; rows past it keep their contents.
    if (rows.size() < count)
        rows.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string key = "Car_" + std::to_string(i);
        const std::optional<OdometerValueParts> parts =
            splitOdometerValue(ini.readString(carSection, key, ""));
        // A missing Car_i reads as "", which has no "_", so it ends the cars here without an
        // error.
        if (!parts)
            break;
        const std::optional<std::int64_t> reading = parseWholeNumber(parts->endReading);
        if (!reading)
            return Status::failure("The end reading \"" + parts->endReading + "\" of " + key + " in " +
                                   file.string() + " is not a whole number. The cars from " + key +
                                   " on and the settings after them were not loaded.");
        // The reading is stored back as the decimal text of the parsed number.
        rows[i] = {parts->carId, std::to_string(*reading), parts->type};
    }
    return Status::success();
}

void writeOdometerRows(IniFile& ini, const std::vector<OdometerRow>& rows)
{
    std::size_t written = 0;
    // Stops at the first row without a car id, and CarCnt counts only the rows written, so a load
    // gives back exactly these rows.
    while (written < rows.size() && !rows[written].carId.empty()) {
        ini.writeString(carSection, "Car_" + std::to_string(written), odometerValue(rows[written]));
        ++written;
    }
    ini.writeInteger(carSection, "CarCnt", static_cast<std::int64_t>(written));
}

}  // namespace

std::filesystem::path deviceProfilePath(const std::filesystem::path& folder, std::string_view serialText)
{
    if (serialText.empty() || folder.empty())
        return {};
    return folder / (std::string(serialText) + ".cfg");
}

std::vector<std::pair<std::string, std::filesystem::path>>
dataFileInputs(const std::filesystem::path& dataFile, const std::filesystem::path& commentFile,
               const std::filesystem::path& folder)
{
    std::filesystem::path backup = dataFile;
    // Appended, not replaced: "d/S.ext" gives "d/S.ext.BAK".
    backup += ".BAK";
    std::vector<std::pair<std::string, std::filesystem::path>> inputs{
        {"data file", dataFile}, {"comment file", commentFile}, {"backup of the data file", backup}};
    // The profile is named after the data file's stem: "d/S.ext" with folder F gives F/S.cfg.
    if (const std::filesystem::path profile = deviceProfilePath(folder, dataFile.stem().string());
        !profile.empty())
        inputs.emplace_back("device profile", profile);
    return inputs;
}

std::string odometerValue(const OdometerRow& row)
{
    // An empty reading is written as "0", so a row with no reading yet reads back as "0" instead
    // of ending the load with an error.
    return row.carId + "_" + (row.endReading.empty() ? std::string("0") : row.endReading) + "_" +
           (row.type.empty() ? std::string("Mile") : row.type);
}

ProgramPreferences loadProgramPreferences(const std::filesystem::path& file, Status* problem)
{
    Status unread = Status::success();
    // The reader runs even on an empty IniFile, so every field gets its default when the file was
    // not read.
    const IniFile ini = readPreferenceFile(file, unread);
    PreferenceReader read(ini);
    ProgramPreferences preferences;
    preferences.noPersonal = read.tick(carSection, "Personal", false);
    readGridOptions(read, preferences.grid);
    preferences.report.gmtOffsetReport = read.timeZone(printReportSection, "GMTOffset");
    readReportKinds(read, preferences.report);
    preferences.window = readWindowLayout(ini);
    preferences.folders = readDialogFolders(ini);
    if (problem)
        *problem = unread ? read.status(file) : unread;
    return preferences;
}

Status saveProgramPreferences(const std::filesystem::path& file, const ProgramPreferences& preferences,
                              std::string_view buildNumber)
{
    IniFile ini;
    // Nothing is written when an existing file cannot be loaded.
    if (Status loaded = loadForUpdate(file, ini); !loaded)
        return loaded;
    ini.writeString(appSection, "Bld", buildNumber);
    // [Car] is not erased here, so any Car_i keys in this file stay as they are.
    ini.writeBool(carSection, "Personal", preferences.noPersonal);
    ini.writeInteger(mapViewSection, "GMTOffset", preferences.grid.gmtOffsetGrid);
    ini.writeBool(mapViewSection, "Personal", true);
    ini.writeBool(mapViewSection, "Work", true);
    ini.writeInteger(printReportSection, "GMTOffset", preferences.report.gmtOffsetReport);
    ini.writeBool(printReportSection, "Summary", true);
    ini.writeBool(printReportSection, "Detail", true);
    ini.writeInteger(printReportSection, "SI", 0);
    ini.writeBool(printReportSection, "PrintReport", false);
    writeWindowLayout(ini, preferences.window);
    writeDialogFolders(ini, preferences.folders);
    return ini.save(file);
}

Status loadDeviceProfile(const std::filesystem::path& file, bool loggerConnected, DeviceProfile& profile)
{
    // An empty path, which deviceProfilePath gives for an empty serial or folder, leaves the
    // profile unchanged.
    if (file.empty())
        return Status::success();
    Status unread = Status::success();
    const IniFile ini = readPreferenceFile(file, unread);
    PreferenceReader read(ini);
    // With a logger connected, the profile's privacy box and odometer rows are left as they are.
    if (!loggerConnected) {
        profile.noPersonal = read.tick(carSection, "Personal", false);
        // A bad reading returns at once, so the grid and report fields below keep their earlier
        // values.
        if (Status rows = readOdometerRows(ini, file, profile.odometer); !rows)
            return rows;
    }
    readGridOptions(read, profile.grid);
    readReportKinds(read, profile.report);
    profile.report.gmtOffsetReport = read.timeZone(printReportSection, "GMTOffset");
    // As in loadProgramPreferences, a read failure outranks the replaced values.
    return unread ? read.status(file) : unread;
}

Status saveDeviceProfile(const std::filesystem::path& file, const DeviceProfile& profile,
                         std::string_view buildNumber)
{
    if (file.empty())
        return Status::success();
    IniFile ini;
    if (Status loaded = loadForUpdate(file, ini); !loaded)
        return loaded;
    ini.writeString(appSection, "Bld", buildNumber);
    // Erased first, so that Car_i keys beyond the new CarCnt, left from rows since removed, do not
    // stay in the file.
    ini.eraseSection(carSection);
    ini.writeBool(carSection, "Personal", profile.noPersonal);
    writeOdometerRows(ini, profile.odometer);
    ini.writeInteger(mapViewSection, "GMTOffset", profile.grid.gmtOffsetGrid);
    ini.writeBool(mapViewSection, "Personal", profile.grid.showPersonal);
    ini.writeBool(mapViewSection, "Work", profile.grid.showWork);
    ini.writeBool(printReportSection, "Summary", profile.report.summaryReport);
    ini.writeBool(printReportSection, "Detail", profile.report.detailReport);
    ini.writeInteger(printReportSection, "SI", profile.report.reportMilesKm);
    ini.writeBool(printReportSection, "PrintReport", profile.report.useMileEstimation);
    ini.writeBool(printReportSection, "Personal", profile.report.showPersonalMiles);
    ini.writeBool(printReportSection, "Work", profile.report.showWorkMiles);
    // Read back at every load; without it the report's time zone went back to -8 hours.
    ini.writeInteger(printReportSection, "GMTOffset", profile.report.gmtOffsetReport);
    return ini.save(file);
}

}  // namespace kilvar

#pragma once

#include "common/Status.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kilvar {

// The two preference files, INI text in the application data folder: the program preferences
// (kilvar-log.prg, one per user) restore the time zones, the report options and the window's
// layout at start; the device profile (<serial>.cfg, one per logger) restores per logger the trips
// grid's and the report's options and, while no logger is connected, the odometer grid's cars.
// Sections and keys these files do not know (the geocoding and map hosts) are kept on save.

inline constexpr int defaultTimeZoneEntry = 4;  // -8 hours

// One row of the report's odometer grid (cxGridReportCarEndMilesTable), cells as text.
struct OdometerRow {
    std::string carId;       // "Car Id": car number, ". ", make ("1. FORD")
    std::string endReading;  // "ODM *"
    std::string type;        // "Type": "Mile" or "Km"

    friend bool operator==(const OdometerRow&, const OdometerRow&) = default;
};

// The trips grid's time zone and trip kinds.
struct TripsGridOptions {
    int gmtOffsetGrid = defaultTimeZoneEntry;  // GMTOffsetGrid entry
    bool showPersonal = true;                  // ShowPersonalGridMapMiles
    bool showWork = true;                      // ShowWorkGridMapMiles

    friend bool operator==(const TripsGridOptions&, const TripsGridOptions&) = default;
};

// The report settings kept in the files; the report panel reads and sets them.
struct ReportOptions {
    bool summaryReport = true;                   // SummaryReport
    bool detailReport = false;                   // DetailReport
    int reportMilesKm = 0;                       // ReportMilesKm entry: 0 miles, 1 kilometres
    bool useMileEstimation = false;              // UseMileEstimation
    bool showPersonalMiles = true;               // ShowPersonalMiles (kept in the device profile)
    bool showWorkMiles = true;                   // ShowWorkMiles (kept in the device profile)
    int gmtOffsetReport = defaultTimeZoneEntry;  // GMTOffsetReport entry

    friend bool operator==(const ReportOptions&, const ReportOptions&) = default;
};

// The main window's size and place and the trips page's layout, section [Window].
struct WindowLayout {
    struct Frame {
        int left = 0;
        int top = 0;
        int width = 0;
        int height = 0;

        friend bool operator==(const Frame&, const Frame&) = default;
    };

    std::optional<Frame> frame;  // the normal (not maximized) geometry; none when never saved
    bool maximized = false;
    std::vector<int> tripsSplitter;      // heights of the trips grid and the map under it
    std::vector<int> tripsColumnWidths;  // the trips grid's column widths, in column order

    friend bool operator==(const WindowLayout&, const WindowLayout&) = default;
};

// The folders the file dialogs start in, section [Folders]: where the user last exported trips,
// saved a report as PDF and opened a data file; empty before the first.
struct DialogFolders {
    std::string exportFolder;    // Export
    std::string pdfFolder;       // PDF
    std::string dataFileFolder;  // DataFile

    friend bool operator==(const DialogFolders&, const DialogFolders&) = default;
};

struct ProgramPreferences {
    bool noPersonal = false;  // "Don't log personal miles"
    TripsGridOptions grid;
    ReportOptions report;
    WindowLayout window;
    DialogFolders folders;

    friend bool operator==(const ProgramPreferences&, const ProgramPreferences&) = default;
};

struct DeviceProfile {
    bool noPersonal = false;
    std::vector<OdometerRow> odometer;
    TripsGridOptions grid;
    ReportOptions report;

    friend bool operator==(const DeviceProfile&, const DeviceProfile&) = default;
};

// <folder>/<serialText>.cfg; empty when serialText or the folder is empty (nothing is read or
// written then).
std::filesystem::path deviceProfilePath(const std::filesystem::path& folder, std::string_view serialText);

// The files read with the trips of a data file, which no export may overwrite, each with what it
// is ("data file"): the data file, its comment file, its backup (<data file>.BAK) and its device
// profile in the folder (none without a folder).
std::vector<std::pair<std::string, std::filesystem::path>>
dataFileInputs(const std::filesystem::path& dataFile, const std::filesystem::path& commentFile,
               const std::filesystem::path& folder);

// Every key read with its default when the file or the key is missing. A value that cannot be right
// (not a whole number, a time zone outside the list's 0 to 24, a unit or a tick box other than 0
// or 1) also gives the default, and `problem`, when given, names the file and each such key once;
// the next save writes the defaults in their place. A file larger than 1 MiB, one that cannot be
// read and one that is no settings file at all (not a single section) are not read: every key has
// its default, and `problem` says so.
ProgramPreferences loadProgramPreferences(const std::filesystem::path& file, Status* problem = nullptr);

// Writes [App] Bld, the privacy box, both time zones and the window's layout. Both trip kinds of
// the grid, both report kinds, miles and no estimation are written fixed, so that every run after
// the first starts with them.
Status saveProgramPreferences(const std::filesystem::path& file, const ProgramPreferences& preferences,
                              std::string_view buildNumber);

// Reads the profile into `profile` in the file's order. The privacy box and the odometer rows are
// read only while no logger is connected: Car_0 ... Car_<CarCnt - 1> fill rows 0 on, the grid
// growing to CarCnt rows; a value without its two "_" ends the cars. An end reading that is not a
// whole number ends the loading there, with a message naming the file and the key: the rows
// before it are kept and the keys after it are not applied. A missing file changes nothing but the
// keys' defaults; values that cannot be right and files that cannot be read are handled as by
// loadProgramPreferences, with the message returned.
Status loadDeviceProfile(const std::filesystem::path& file, bool loggerConnected, DeviceProfile& profile);

// Writes [App] Bld, the [Car] section anew (privacy box, one Car_i per odometer row from row 0 up
// to the first row without a car id, CarCnt), the grid's and the report's options.
Status saveDeviceProfile(const std::filesystem::path& file, const DeviceProfile& profile,
                         std::string_view buildNumber);

// "1. FORD_48210_Mile": car id, "_", end reading (0 when empty), "_", type ("Mile" when empty).
std::string odometerValue(const OdometerRow& row);

}  // namespace kilvar

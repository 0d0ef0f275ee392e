// Fuzzes: kilvar_shell
// Any bytes as the program preferences (kilvar-log.prg) and as a device profile (<serial>.cfg),
// loaded as the program loads them at start. Every value read is one the window can take (time
// zones 0 to 24, units 0 or 1, window sizes positive, widths and sizes 0 to 1,000,000). Saved,
// each file loads back without a problem to what was saved (the values the save writes fixed
// aside), and saved again it stays so: the program preferences byte for byte.
#include "fuzz/FuzzSupport.h"
#include "shell/ConfigFiles.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace kilvar;
using namespace kilvar::fuzz;

void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool isTimeZone(int entry)
{
    return entry >= 0 && entry <= 24;
}

void checkOptions(const TripsGridOptions& grid, const ReportOptions& report)
{
    check(isTimeZone(grid.gmtOffsetGrid) && isTimeZone(report.gmtOffsetReport));
    check(report.reportMilesKm == 0 || report.reportMilesKm == 1);
}

void checkNumbers(const std::vector<int>& numbers)
{
    for (const int number : numbers)
        check(number >= 0 && number <= 1'000'000);
}

void checkRead(const ProgramPreferences& preferences)
{
    checkOptions(preferences.grid, preferences.report);
    if (preferences.window.frame)
        check(preferences.window.frame->width > 0 && preferences.window.frame->height > 0);
    checkNumbers(preferences.window.tripsSplitter);
    checkNumbers(preferences.window.tripsColumnWidths);
}

// What a save writes fixed whatever the window held.
ProgramPreferences asSaved(ProgramPreferences preferences)
{
    preferences.grid.showPersonal = preferences.grid.showWork = true;
    preferences.report.summaryReport = preferences.report.detailReport = true;
    preferences.report.reportMilesKm = 0;
    preferences.report.useMileEstimation = false;
    return preferences;
}

void checkProgramPreferences(const std::filesystem::path& file)
{
    const ProgramPreferences read = loadProgramPreferences(file);
    checkRead(read);
    if (!saveProgramPreferences(file, read, "1.0.0.1"))
        return;
    const std::string saved = readBytes(file);
    Status problem = Status::success();
    const ProgramPreferences again = loadProgramPreferences(file, &problem);
    check(problem.ok() && asSaved(again) == asSaved(read));
    check(saveProgramPreferences(file, again, "1.0.0.1").ok() && readBytes(file) == saved);
}

// A value as the file takes it: a line break inside becomes a blank.
std::string singleLine(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

// The rows a save writes: those before the first without a car.
DeviceProfile asSaved(DeviceProfile profile)
{
    const auto end = std::find_if(profile.odometer.begin(), profile.odometer.end(),
                                  [](const OdometerRow& row) { return row.carId.empty(); });
    profile.odometer.erase(end, profile.odometer.end());
    for (OdometerRow& row : profile.odometer)
        row = {singleLine(row.carId), row.endReading.empty() ? "0" : row.endReading,
               row.type.empty() ? "Mile" : singleLine(row.type)};
    return profile;
}

void checkDeviceProfile(const std::filesystem::path& file)
{
    DeviceProfile read;
    (void)loadDeviceProfile(file, false, read);
    checkOptions(read.grid, read.report);
    if (!saveDeviceProfile(file, read, "1.0.0.1"))
        return;
    DeviceProfile again;
    check(loadDeviceProfile(file, false, again).ok() && again == asSaved(read));
    // (The [Car] section is written anew at the end of the file, so the bytes move.)
    DeviceProfile third;
    check(saveDeviceProfile(file, again, "1.0.0.1").ok() && loadDeviceProfile(file, false, third).ok() &&
          third == again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Folder folder;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path preferences = folder / "kilvar-log.prg";
    writeBytes(preferences, input);
    checkProgramPreferences(preferences);
    const std::filesystem::path profile = folder / "12345.cfg";
    writeBytes(profile, input);
    checkDeviceProfile(profile);
    return 0;
}

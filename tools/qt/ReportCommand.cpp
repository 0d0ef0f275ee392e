// kilvar-tool report DATAFILE [--summary] [--detail] [--work] [--personal] [--ascending] [--km]
//                    [--estimate] [--business-start DATE] [--from DATE] [--to DATE]
//                    [--time-zone INDEX] [--odometer CAR=END ...] (--pdf FILE | --text)
// The summary and detail reports of a data file, built by the program's own code with the print
// panel's defaults: as a PDF file on the paper of the user's locale, through Qt's printing to a
// file (no display needed), or as plain text for scripts. The trips are numbered and commented as
// the program lists them. The cars come from the logger when it is connected, else from the
// odometer rows of the data file's device profile, which also gives the report's time zone unless
// --time-zone does. A report without a counted trip writes nothing and exits 5.

#include "common/Clock.h"
#include "common/OutputFile.h"
#include "common/ui/LocaleFormats.h"
#include "device/BasicSettings.h"
#include "device/DeviceConnection.h"
#include "device/DeviceResult.h"
#include "reports/PrintReport.h"
#include "reports/ui/ReportDocument.h"
#include "reports/ui/ReportPdf.h"
#include "tools/Command.h"
#include "tools/Commands.h"
#include "tools/DataFileTrips.h"

#include <QGuiApplication>
#include <QLocale>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kilvar::tool {

namespace {

struct ReportOptions {
    std::filesystem::path dataFile;
    ReportSettings settings = defaultReportSettings(systemClock().now().value_or(0));
    // The report dates given; the others come from the trips, as Run sets them in the program.
    std::optional<DatePicker> from;
    std::optional<DatePicker> to;
    std::optional<DateTime> businessStart;
    std::optional<int> timeZone;
    std::vector<std::pair<int, std::int64_t>> odometer;  // car number, end reading
    std::optional<std::filesystem::path> pdf;
    bool text = false;
    bool summary = false;    // --summary
    bool detail = false;     // --detail
    bool ascending = false;  // --ascending: the detail report's oldest trip first
};

bool usageProblem(const char* format, const std::string& value)
{
    std::fprintf(stderr, "kilvar-tool report: ");
    std::fprintf(stderr, format, value.c_str());
    std::fprintf(stderr, "\n");
    return false;
}

bool parseDate(const std::string& option, const std::string& text, DateTime& day)
{
    const std::optional<DateTime> parsed = parseIsoDate(text);
    if (!parsed)
        return usageProblem(("%s is not a date (YYYY-MM-DD) for " + option).c_str(), text);
    day = *parsed;
    return true;
}

// A report date given on the command line counts, as a ticked date does in the panel.
bool parseDate(const std::string& option, const std::string& text, std::optional<DatePicker>& picker)
{
    DatePicker given{0, true};
    if (!parseDate(option, text, given.date))
        return false;
    picker = given;
    return true;
}

// The business start as "First Trip Start Date:" takes it: no day before its earliest.
bool parseBusinessStart(const std::string& text, std::optional<DateTime>& day)
{
    DateTime given = 0;
    if (!parseDate("--business-start", text, given))
        return false;
    if (given < businessStartEarliest())
        return usageProblem("--business-start %s is before 2010-01-03, the earliest First Trip Start Date",
                            text);
    day = given;
    return true;
}

// CAR=END: a car number and the reading the odometer grid takes (a whole number of at most nine
// digits), so that no reading the program would refuse reaches the report.
bool parseOdometer(const std::string& text, ReportOptions& options)
{
    const auto equals = text.find('=');
    const std::optional<std::int64_t> car =
        equals == std::string::npos ? std::nullopt
                                    : parseDecimalDigits(std::string_view(text).substr(0, equals), 3);
    const std::optional<std::int64_t> end =
        equals == std::string::npos ? std::nullopt
                                    : odometerCellReading(std::string_view(text).substr(equals + 1));
    if (!car || !end || *car > 255)
        return usageProblem(
            "--odometer wants CAR=END, a car number and a whole reading of at most 9 digits: %s", text);
    options.odometer.emplace_back(static_cast<int>(*car), *end);
    return true;
}

bool takesValue(const std::string& option)
{
    for (const char* name : {"--pdf", "--business-start", "--from", "--to", "--odometer", "--time-zone"})
        if (option == name)
            return true;
    return false;
}

bool parseOption(Arguments arguments, std::size_t& i, ReportOptions& options)
{
    ReportSettings& settings = options.settings;
    const std::string& option = arguments[i];
    if (option == "--summary")
        options.summary = true;
    else if (option == "--detail")
        options.detail = true;
    else if (option == "--work")  // "Show Personal Trips" unticked
        settings.filter.showPersonalTrips = false;
    else if (option == "--personal")  // "Show Work Trips" unticked
        settings.filter.showWorkTrips = false;
    else if (option == "--ascending")
        options.ascending = true;
    else if (option == "--km")
        settings.unit = ReportUnit::km;
    else if (option == "--estimate")
        settings.useMileEstimation = true;
    else if (option == "--text")
        options.text = true;
    else if (!takesValue(option))
        return usageProblem("unknown option %s", option);
    else if (i + 1 == arguments.size())
        return usageProblem("%s needs a value", option);
    else if (option == "--pdf")
        options.pdf = arguments[++i];
    else if (option == "--business-start")
        return parseBusinessStart(arguments[++i], options.businessStart);
    else if (option == "--from")
        return parseDate(option, arguments[++i], options.from);
    else if (option == "--to")
        return parseDate(option, arguments[++i], options.to);
    else if (option == "--odometer")
        return parseOdometer(arguments[++i], options);
    else if (option == "--time-zone") {
        options.timeZone = parseTimeZoneEntry(arguments[++i]);
        if (!options.timeZone)
            return usageProblem("--time-zone wants an entry from 0 (-12 hours) to 24 (+12 hours): %s",
                                arguments[i]);
    }
    return true;
}

std::optional<ReportOptions> parseReportOptions(Arguments arguments)
{
    if (arguments.empty() || arguments[0].starts_with("-"))
        return std::nullopt;
    ReportOptions options;
    options.dataFile = arguments[0];
    for (std::size_t i = 1; i < arguments.size(); ++i)
        if (!parseOption(arguments, i, options))
            return std::nullopt;
    // Without --summary and --detail the panel's defaults hold: the summary alone.
    ReportSettings& settings = options.settings;
    if (options.summary || options.detail) {
        settings.summaryReport = options.summary;
        settings.detailReport = options.detail;
    }
    if (options.text == options.pdf.has_value()) {
        usageProblem("%s", "give one of --pdf FILE and --text");
        return std::nullopt;
    }
    if (options.from && options.to && !(options.from->date < options.to->date)) {
        usageProblem("%s", "--from must be a day before --to");
        return std::nullopt;
    }
    return options;
}

// The report dates as the program has them after Run (the trips' days, unticked, and a business
// start no later than the first trip), then the dates given.
void setReportDates(const ReportOptions& options, std::span<const Trip> trips, ReportFilter& filter)
{
    if (const std::optional<DateRange> range = runDateRange(trips, filter.gmtOffsetReport))
        copyRunRangeToReport(*range, filter);
    if (options.businessStart)
        filter.businessStartDate = *options.businessStart;
    if (options.from)
        filter.startReportDate = *options.from;
    if (options.to)
        filter.endReportDate = *options.to;
    // An unticked date keeps its place before or after the given one.
    if (!(filter.startReportDate.date < filter.endReportDate.date)) {
        if (options.to)
            filter.startReportDate.date = filter.endReportDate.date - 1;
        else
            filter.endReportDate.date = filter.startReportDate.date + 1;
    }
    businessStartDateChanged(filter);
}

// The logger's cars when the connected logger is the one of the data file (named after its serial
// number, or named freely).
std::optional<std::vector<Car>> loggerCars(const std::filesystem::path& dataFile)
{
    DeviceConnection connection(DeviceConnection::vendorKilvar, DeviceConnection::productLogger);
    if (!connection.open())
        return std::nullopt;
    BasicSettings settings;
    if (const int code = connection.readSettings(settings); code != result::success || !settings.isValid()) {
        std::fprintf(stderr, "The connected logger's settings could not be read; its cars are not used. %s\n",
                     code == result::success ? "The logger holds no valid settings."
                                             : deviceResultText({code, DeviceOperation::readRecords}).c_str());
        return std::nullopt;
    }
    const std::optional<std::int64_t> fileSerial = parseWholeNumber(dataFile.stem().string());
    if (fileSerial && *fileSerial != settings.serialNumber) {
        std::fprintf(stderr,
                     "The connected logger (serial %u) is not the one of %s; its cars are not used.\n",
                     settings.serialNumber, dataFile.filename().c_str());
        return std::nullopt;
    }
    std::vector<Car> cars;
    if (const int code = connection.readCars(cars); code != result::success) {
        std::fprintf(stderr, "The connected logger's cars could not be read; its cars are not used. %s\n",
                     deviceResultText({code, DeviceOperation::readRecords}).c_str());
        return std::nullopt;
    }
    return cars;
}

bool applyOdometer(const ReportOptions& options, std::vector<OdometerReading>& rows, std::span<const Car> cars)
{
    for (const auto& [carNumber, reading] : options.odometer) {
        const auto car =
            std::find_if(cars.begin(), cars.end(), [&](const Car& c) { return c.id == carNumber; });
        if (car == cars.end())
            return usageProblem("--odometer: the car list has no car %s", std::to_string(carNumber));
        for (OdometerReading& row : rows)
            if (row.carId == odometerCarText(*car))
                row.endReading = reading;
    }
    return true;
}

void printDetail(const DetailReport& report)
{
    std::printf("No\tCar\tWork\t%s\tStart Date Time\tEnd Date Time\tStart Address\tEnd Address\tComment\n",
                report.distanceCaption.c_str());
    for (const DetailReportRow& row : report.rows)
        std::printf("%d\t%s\t%d\t%s\t%s\t%s\t%s\t%s\t%s\n", row.no,
                    row.total ? "" : std::to_string(row.carId).c_str(), row.work ? 1 : 0,
                    row.distance.c_str(), row.startDateTime.c_str(), row.endDateTime.c_str(),
                    row.startAddress.c_str(), row.endAddress.c_str(), row.comment.c_str());
}

void printText(const ReportPrint& print)
{
    if (print.showsSummary())
        std::fputs(print.summary.text().c_str(), stdout);
    if (print.showsSummary() && print.showsDetail())
        std::fputs("\n", stdout);
    if (print.showsDetail())
        printDetail(print.detail);
}

int writePdf(const ReportPrint& print, const std::filesystem::path& path, const LocalDateTimeFormat& dates)
{
    // Qt's printing needs a platform, not a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "kilvar-tool";
    char* argv[] = {name, nullptr};
    const QGuiApplication application(argc, argv);
    const std::optional<DateTime> now = systemClock().now();
    const ReportDocument document(reportSections(print),
                                  now ? QString::fromStdString(formatLocalDateTime(*now, dates)) : QString());
    if (const Status written =
            writeReportPdf(document, QString::fromStdString(path.string()), QStringLiteral("New Report"));
        !written) {
        std::fprintf(stderr, "%s\n", written.message().c_str());
        return exitWriteFailed;
    }
    // The PDF itself may be what the standard output carries.
    std::fprintf(path == standardOutputName ? stderr : stdout, "%s written\n", path.c_str());
    return exitSuccess;
}

}  // namespace

int reportCommand(const Command& command, Arguments arguments)
{
    const std::optional<ReportOptions> options = parseReportOptions(arguments);
    if (!options)
        return printUsage(command);

    if (options->pdf && refuseOutputOverInputs("kilvar-tool report", *options->pdf, options->dataFile,
                                               commentFileBeside(options->dataFile)))
        return exitUsage;
    DataFileTrips listed;
    if (const int failed =
            loadLockedDataFileTrips("kilvar-tool", options->dataFile, commentFileBeside(options->dataFile), listed);
        failed != exitSuccess)
        return failed;
    if (!listed.error.empty()) {
        std::fprintf(stderr, "%s\n", listed.error.c_str());
        return exitDamagedFile;
    }
    const std::optional<DeviceProfile> profile = dataFileProfile(options->dataFile);

    std::vector<Car> cars;
    std::vector<OdometerReading> odometerRows;
    if (std::optional<std::vector<Car>> fromLogger = loggerCars(options->dataFile)) {
        cars = std::move(*fromLogger);
        odometerRows = odometerRowsOf(cars);
        if (!applyOdometer(*options, odometerRows, cars))
            return printUsage(command);
    } else {
        if (profile)
            for (const OdometerRow& row : profile->odometer)
                odometerRows.push_back({row.carId, odometerCellReading(row.endReading), row.type});
        if (!options->odometer.empty())
            std::fprintf(stderr, "No logger connected: the beginning mileages are on the logger, so --odometer "
                                 "is not used.\n");
    }
    const ReportCars reportCarList = reportCars(std::move(cars), std::move(odometerRows));

    const QLocale locale = QLocale::system();
    ReportInput input;
    input.trips = listed.trips;
    input.cars = reportCarList.cars;
    input.odometerRows = reportCarList.odometerRows;
    input.settings = options->settings;
    input.settings.filter.gmtOffsetReport =
        options->timeZone.value_or(profile ? profile->report.gmtOffsetReport : defaultTimeZoneEntry);
    setReportDates(*options, listed.trips, input.settings.filter);
    input.noDescending = !options->ascending;
    input.dates = userDateTimeFormat(locale);
    input.numbers = numberFormatOf(locale);
    const ReportPrint print = prepareReportPrint(input);
    if (!print.error.empty()) {
        std::fprintf(stderr, "%s\n", print.error.c_str());
        return exitUsage;
    }
    // The window still previews a summary of zeros before its message; a script gets the message
    // and exit 5, whichever report was asked for, and no file.
    if (!print.information.empty()) {
        std::fprintf(stderr, "%s\n", print.information.c_str());
        return exitNothingToPrint;
    }
    if (options->text) {
        printText(print);
        return exitSuccess;
    }
    return writePdf(print, *options->pdf, input.dates);
}

}  // namespace kilvar::tool

// kilvar-tool report on data files written here: the summary's estimate as text for scripts, the
// cars of a connected (simulated) logger, the PDF of both reports read back as a viewer's search
// reads it, on the paper of the locale, and what it refuses.

#include "sync/DataFile.h"
#include "tests/support/DataFiles.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TempFolder.h"
#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kilvar {
namespace {

using test::ProgramRun;

const std::string buildDir = KILVAR_BUILD_DIR;

Trip trip(std::int32_t id, std::int32_t carId, bool work, double miles, DateTime utcStart)
{
    Trip t;
    t.id = id;
    t.carId = carId;
    t.tripType = work ? Work : Personal;
    t.distance = miles;
    t.startTime = utcStart;
    t.endTime = utcStart + 0.5 / 24;
    t.startAddress = "1 Harbour Road/ Portland/ OR 97201/ USA";
    t.endAddress = "2 Mill Lane/ Portland/ OR 97201/ USA";
    t.coordinates = {{45.5, -122.6}, {45.6, -122.7}};
    return t;
}

class ReportToolTest : public ::testing::Test {
protected:
    // Five work trips of 20 miles in car 1 from 11 January 2013, 9:00 at -8 hours.
    void writeJanuary(const std::string& name = "12345.dat")
    {
        std::vector<Trip> trips;
        for (int i = 0; i < 5; ++i)
            trips.push_back(trip(i + 1, 1, true, 20, *encodeDateTime(2013, 1, 11 + i, 17)));
        ASSERT_TRUE(test::writeDataFile(folder / name, trips).ok());
    }

    void generateLogger() const
    {
        const ProgramRun generated = test::runProgram({buildDir + "/sim/kilvar-sim-gen", "--serial", "12345",
                                                       "--out", (folder / "logger.img").string()},
                                                      {}, folder.path());
        ASSERT_EQ(generated.exitCode, 0) << generated.err;
    }

    // The tool in en-US, with the simulated logger when it was generated, else without a logger;
    // `more` adds to the environment or changes it (another LC_ALL, a full disk).
    ProgramRun report(const std::string& arguments, bool logger = false,
                      const std::map<std::string, std::string>& more = {}) const
    {
        std::vector<std::string> words{buildDir + "/tools/kilvar-tool", "report"};
        for (std::string& word : test::splitArguments(arguments))
            words.push_back(word == "DATA" ? (folder / "12345.dat").string() : std::move(word));
        auto environment =
            test::simulatedLogger(buildDir, logger ? folder / "logger.img" : std::filesystem::path());
        environment["LC_ALL"] = "en_US.UTF-8";
        environment["XDG_DATA_HOME"] = (folder / "data").string();
        for (const auto& [name, value] : more)
            environment[name] = value;
        return test::runProgram(words, environment, folder.path());
    }

    // A poppler tool's standard output on a PDF file ("pdftotext", "pdfinfo").
    std::string popplerOutput(const std::string& tool, std::vector<std::string> options,
                              const std::filesystem::path& pdf) const
    {
        const std::string program = "/usr/bin/" + tool;
        if (!std::filesystem::exists(program)) {
            ADD_FAILURE() << program << " is missing: scripts/lib.sh installs poppler-utils";
            return {};
        }
        options.insert(options.begin(), program);
        options.push_back(pdf.string());
        if (tool == "pdftotext")
            options.push_back("-");
        test::TempFolder scratch;
        const ProgramRun run = test::runProgram(options, {}, scratch.path());
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    }

    test::TempFolder folder;
};

TEST_F(ReportToolTest, TextOfTheSummaryWithTheEstimateOfTheMissingDays)
{
    writeJanuary();
    const ProgramRun run =
        report("DATA --text --summary --estimate --business-start 2013-01-01 --to 2013-01-31");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("\nACTUAL MILES\t100.0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nWORK ESTIMATED MILES\t50.0\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nGRAND TOTAL MILES\t150.0\n"), std::string::npos) << run.out;
    // No logger: the car is not in any car list.
    EXPECT_NE(run.out.find("1\tUNKNOWN\tUNKNOWN\tUNKNOWN\t0\t\t0.0\t100.0\t100.0\n"), std::string::npos)
        << run.out;
}

TEST_F(ReportToolTest, CarsAndOdometerOfTheConnectedLoggerInKm)
{
    writeJanuary();
    generateLogger();
    // The sample logger's car 1 is a Ford counted in miles from 12345.
    const ProgramRun run = report("DATA --text --km --odometer 1=12545", true);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("Start Km\tEnd Km"), std::string::npos) << run.out;
    // truncate(12345 x 1.609334 + 0.99), truncate(12545 x 1.609334 + 0.99); 100 miles are 160.9 km.
    EXPECT_NE(run.out.find("1\tFord\tFocus\t1FAFP34N65W123456\t19868\t20190\t0.0\t160.9\t160.9\n"),
              std::string::npos)
        << run.out;
}

TEST_F(ReportToolTest, DetailTextInTheReportTimeZone)
{
    writeJanuary();
    const ProgramRun run = report("DATA --text --detail --time-zone 12");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("Id\t"), std::string::npos) << "the detail report alone";
    EXPECT_NE(run.out.find("No\tCar\tWork\tMiles\t"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("5\t1\t1\t20.0\t1/15/2013 5:00:00 PM\t1/15/2013 5:30:00 PM\t1 Harbour Road"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("0\t\t0\t100\tTOTAL\t"), std::string::npos) << run.out;
}

TEST_F(ReportToolTest, PdfOfBothReports)
{
    writeJanuary();
    const ProgramRun run = report("DATA --summary --detail --pdf " + (folder / "month.pdf").string());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string pdf = test::readBytes(folder / "month.pdf");
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    // The text as a reader finds it; the footnote names the days of the first and the last trip.
    const std::string words = popplerOutput("pdftotext", {"-layout"}, folder / "month.pdf");
    for (const char* expected :
         {"Kilvar Log - Summary Report", "Kilvar Log - Detail Report", "TOTAL", "Page 1 of 2", "Page 2 of 2",
          "1/15/2013 9:00:00 AM", "Parameters used: Start Day (1/11/2013), End Date (1/15/2013)"})
        EXPECT_NE(words.find(expected), std::string::npos) << expected << "\n" << words;
}

// A disk that fills up while the PDF is written: the report of that name stays as it was, no part
// of the new one is left, and the tool says why and exits 1.
TEST_F(ReportToolTest, APdfOnAFullDiskLeavesTheEarlierReportAsItWas)
{
    writeJanuary();
    const auto reports = folder / "reports";
    std::filesystem::create_directories(reports);
    const std::string earlier = "%PDF-1.4 the report of last month\n%%EOF\n";
    test::writeBytes(reports / "month.pdf", earlier);
    for (const std::size_t room : {std::size_t{0}, std::size_t{16384}}) {
        const ProgramRun run = report("DATA --summary --detail --pdf " + (reports / "month.pdf").string(),
                                      false, test::fullDisk(reports, room));
        EXPECT_EQ(run.exitCode, 1) << room << run.out << run.err;
        EXPECT_NE(run.err.find("Unable to save file: " + (reports / "month.pdf").string()), std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find("No space left on device"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("written"), std::string::npos) << run.out;
        EXPECT_EQ(test::readBytes(reports / "month.pdf"), earlier) << room;
        EXPECT_EQ(test::fileCount(reports), 1) << room;
    }
}

// The PDF on the standard output, for a pipe; what was written is said on standard error.
TEST_F(ReportToolTest, APdfOnTheStandardOutput)
{
    writeJanuary();
    const ProgramRun run = report("DATA --summary --detail --pdf -");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.starts_with("%PDF-"));
    EXPECT_NE(run.out.rfind("%%EOF"), std::string::npos);
    EXPECT_TRUE(run.err.ends_with("- written\n")) << run.err;
}

// The report never lands on what it reads: the data file, its comments or its backup, by their
// names or through a link. Nothing is written and the files stay as they were.
TEST_F(ReportToolTest, APdfNamingAnInputIsRefused)
{
    writeJanuary();
    const std::string data = test::readBytes(folder / "12345.dat");
    test::writeBytes(folder / "12345.cmf", "1,lunch\r\n");
    std::filesystem::create_symlink(folder / "12345.cmf", folder / "comments.pdf");
    for (const char* name : {"12345.dat", "comments.pdf"}) {
        const ProgramRun run = report("DATA --pdf " + (folder / name).string());
        EXPECT_EQ(run.exitCode, 64) << name;
        EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
    }
    EXPECT_EQ(test::readBytes(folder / "12345.dat"), data);
    EXPECT_EQ(test::readBytes(folder / "12345.cmf"), "1,lunch\r\n");
}

// Without a logger the program's files for the data file stand in: the device profile's cars and
// report time zone, the comment file; trips too short to count are left out and numbered past.
TEST_F(ReportToolTest, ProfileCarsTimeZoneAndCommentsOfTheDataFile)
{
    std::vector<Trip> trips{trip(0, 1, false, 0.3, *encodeDateTime(2013, 1, 10, 17))};
    for (int i = 0; i < 5; ++i)
        trips.push_back(trip(i + 1, 1, true, 20, *encodeDateTime(2013, 1, 11 + i, 17)));
    ASSERT_TRUE(test::writeDataFile(folder / "12345.dat", trips).ok());
    std::filesystem::create_directories(folder / "data" / "Kilvar");
    test::writeBytes(folder / "data" / "Kilvar" / "12345.cfg",
                     "[Car]\r\nCar_0=1. FORD_1300_Mile\r\nCarCnt=1\r\n[PrintReport]\r\nGMTOffset=12\r\n");
    test::writeBytes(folder / "12345.cmf", "1,to the depot\r\n");

    const ProgramRun run = report("DATA --text --summary --detail");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The profile's car has a make but no beginning mileage, so its end reading is not used.
    EXPECT_NE(run.out.find("1\tFORD\t\t\t0\t\t0.0\t100.0\t100.0\n"), std::string::npos) << run.out;
    EXPECT_NE(
        run.out.find("1\t1\t1\t20.0\t1/11/2013 5:00:00 PM\t1/11/2013 5:30:00 PM\t1 Harbour Road/ Portland/ "
                     "OR 97201/ USA\t2 Mill Lane/ Portland/ OR 97201/ USA\tto the depot\n"),
        std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("\t0.3\t"), std::string::npos) << run.out;
}

// A work-only detail log per car, oldest trip first: what a tax office asks for.
TEST_F(ReportToolTest, WorkTripsAloneOldestFirstWithTheirCars)
{
    const std::vector<Trip> trips{trip(1, 1, true, 20, *encodeDateTime(2013, 1, 11, 17)),
                                  trip(2, 2, false, 7, *encodeDateTime(2013, 1, 11, 20)),
                                  trip(3, 2, true, 12.5, *encodeDateTime(2013, 1, 12, 17)),
                                  trip(4, 1, false, 3, *encodeDateTime(2013, 1, 13, 17))};
    ASSERT_TRUE(test::writeDataFile(folder / "12345.dat", trips).ok());
    const ProgramRun run = report("DATA --work --detail --ascending --text --time-zone 12");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "No\tCar\tWork\tMiles\tStart Date Time\tEnd Date Time\tStart Address\tEnd Address\tComment\n"
              "1\t1\t1\t20.0\t1/11/2013 5:00:00 PM\t1/11/2013 5:30:00 PM\t1 Harbour Road/ Portland/ OR "
              "97201/ USA\t2 Mill Lane/ Portland/ OR 97201/ USA\t\n"
              "3\t2\t1\t12.5\t1/12/2013 5:00:00 PM\t1/12/2013 5:30:00 PM\t1 Harbour Road/ Portland/ OR "
              "97201/ USA\t2 Mill Lane/ Portland/ OR 97201/ USA\t\n"
              "5\t\t0\t32\tTOTAL\t\t\t\t\n");

    const ProgramRun personal = report("DATA --personal --summary --text");
    ASSERT_EQ(personal.exitCode, 0) << personal.err;
    EXPECT_NE(personal.out.find("Id\tMake\tModel\tVin No.\tStart Miles\tEnd Miles\tPersonal\tTotal\n"),
              std::string::npos)
        << personal.out;
    EXPECT_NE(personal.out.find("\nACTUAL MILES\t10.0\n"), std::string::npos) << personal.out;
}

// Addresses with "fi" and "fl" in them, on more than one page: a search of the PDF's text finds
// every trip's start address, spelled with plain letters.
TEST_F(ReportToolTest, PdfTextHoldsEveryStartAddressWithoutLigatures)
{
    const char* const places[] = {"Springfield/ IL 62701", "Fairfield/ CT 06824",      "Flint/ MI 48502",
                                  "Wakefield/ MA 01880",   "Sheffield Lake/ OH 44054", "Bluffton/ SC 29910"};
    std::vector<Trip> trips;
    for (int i = 0; i < 60; ++i) {
        Trip t =
            trip(i + 1, 1 + i % 2, i % 3 != 0, 10 + i, *encodeDateTime(2013, 2, 1 + i / 3, 9 + i % 3 * 3));
        t.startAddress = std::to_string(100 + i) + " Riffle Flats Road/ " + places[i % 6] + "/ USA";
        t.endAddress = "Office/ " + std::string(places[(i + 1) % 6]) + "/ USA";
        trips.push_back(std::move(t));
    }
    ASSERT_TRUE(test::writeDataFile(folder / "12345.dat", trips).ok());
    const std::filesystem::path pdf = folder / "february.pdf";
    const ProgramRun run = report("DATA --summary --detail --pdf " + pdf.string());
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // The content's reading order, so that an address wrapped over lines reads as one text.
    std::string text;
    for (const char c : popplerOutput("pdftotext", {"-raw"}, pdf))
        if (!std::isspace(static_cast<unsigned char>(c)))
            text += c;
        else if (!text.empty() && text.back() != ' ')
            text += ' ';
    EXPECT_NE(text.find("Page 3 of "), std::string::npos) << "the detail report runs over pages";
    for (const Trip& t : trips)
        EXPECT_NE(text.find(t.startAddress), std::string::npos) << t.startAddress;
    // U+FB00 to U+FB06, the Latin ligatures, are EF AC 80 to EF AC 86 in UTF-8.
    for (char last = '\x80'; last <= '\x86'; ++last)
        EXPECT_EQ(text.find(std::string("\xEF\xAC") + last), std::string::npos) << text;
}

// US Letter where the locale prints on it, else A4.
TEST_F(ReportToolTest, PdfOnThePaperOfTheLocale)
{
    writeJanuary();
    const struct {
        const char* locale;
        const char* paper;
    } cases[] = {{"en_US.UTF-8", "612 x 792 pts (letter)"},
                 {"en_CA.UTF-8", "612 x 792 pts (letter)"},
                 {"en_GB.UTF-8", "(A4)"},
                 {"de_DE.UTF-8", "(A4)"}};
    for (const auto& c : cases) {
        const std::filesystem::path pdf = folder / (std::string(c.locale) + ".pdf");
        const ProgramRun run = report("DATA --summary --detail --pdf " + pdf.string(), false, {{"LC_ALL", c.locale}});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string info = popplerOutput("pdfinfo", {}, pdf);
        EXPECT_NE(info.find(c.paper), std::string::npos) << c.locale << "\n" << info;
    }
}

TEST_F(ReportToolTest, NothingCountedWritesNothingWhicheverReport)
{
    writeJanuary();
    for (const char* reports : {"--summary", "--detail", "--summary --detail"}) {
        const ProgramRun text = report(std::string("DATA --text --from 2013-03-01 ") + reports);
        EXPECT_EQ(text.exitCode, 5) << reports;
        EXPECT_EQ(text.out, "") << reports;
        EXPECT_NE(
            text.err.find("There are no records to print. If used please review the Report Date Range."),
            std::string::npos)
            << text.err;
        const std::filesystem::path pdf = folder / "march.pdf";
        EXPECT_EQ(report("DATA --from 2013-03-01 --pdf " + pdf.string() + " " + reports).exitCode, 5)
            << reports;
        EXPECT_FALSE(std::filesystem::exists(pdf)) << reports;
    }
}

struct RefusedCase {
    const char* name;
    const char* arguments;
    int exitCode;
    const char* message;
};

class ReportToolRefuses : public ReportToolTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(ReportToolRefuses, SaysWhy)
{
    writeJanuary();
    const RefusedCase& c = GetParam();
    const ProgramRun run = report(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
}

const RefusedCase refusedCases[] = {
    {"NoOutput", "DATA --summary", 64, "give one of --pdf FILE and --text"},
    {"BothOutputs", "DATA --text --pdf x.pdf", 64, "give one of --pdf FILE and --text"},
    {"NotADate", "DATA --text --from 2013-02-30", 64, "2013-02-30 is not a date (YYYY-MM-DD) for --from"},
    {"FromAfterTo", "DATA --text --from 2013-02-01 --to 2013-01-01", 64, "--from must be a day before --to"},
    {"TimeZone", "DATA --text --time-zone 25", 64, "--time-zone wants an entry from 0"},
    {"TimeZoneNotDecimal", "DATA --text --time-zone 0x0c", 64, "--time-zone wants an entry from 0"},
    {"Odometer", "DATA --text --odometer FORD", 64, "--odometer wants CAR=END"},
    {"OdometerOverNineDigits", "DATA --text --odometer 1=9223372036854775807", 64,
     "--odometer wants CAR=END, a car number and a whole reading of at most 9 digits: 1=9223372036854775807"},
    {"OdometerTenDigits", "DATA --text --odometer 1=1000000000", 64, "a whole reading of at most 9 digits"},
    {"OdometerNegative", "DATA --text --odometer 1=-5", 64, "a whole reading of at most 9 digits: 1=-5"},
    {"BusinessStartLongAgo", "DATA --text --business-start 0001-01-01", 64,
     "--business-start 0001-01-01 is before 2010-01-03, the earliest First Trip Start Date"},
    {"BusinessStartADayEarly", "DATA --text --business-start 2010-01-02", 64, "is before 2010-01-03"},
    {"UnknownOptionLast", "DATA --text --frobnicate", 64, "unknown option --frobnicate"},
    {"ValueMissing", "DATA --text --from", 64, "--from needs a value"},
    {"NeitherTripKind", "DATA --text --work --personal", 64,
     "You must select what miles to show on Report. Please review Report Settings."},
    {"MissingFile", "nothing.dat --text", 4, "nothing.dat: no such data file"},
    {"NothingToPrint", "DATA --text --detail --from 2013-03-01", 5,
     "There are no records to print. If used please review the Report Date Range."},
    {"PdfNotWritten", "DATA --pdf no-such-folder/month.pdf", 1, "Unable to save file: no-such-folder/month.pdf"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReportToolRefuses, ::testing::ValuesIn(refusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kilvar

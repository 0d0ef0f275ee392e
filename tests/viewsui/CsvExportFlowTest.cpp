/*
 * Drives exportListedTrips end to end, using a ScriptedPrompter that answers the save dialog and
 * the overwrite warning and records every message, and writing into a temp folder. The fixture
 * fills a DownloadManager store and a DetailTripsModel grid from the same three trips in the same
 * order. Each case scripts its answers first, then calls the export, then reads the bytes written,
 * the outcome and the prompter's calls. The file name and file type chosen in the dialog decide
 * the format (CSV, GPX or KML) and the final extension, and the outcome text names the count, the
 * format and the path.
 */
#include "views/ui/CsvExportFlow.h"

#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TempFolder.h"
#include "tests/viewsui/TripsPageFixture.h"
#include "sync/DownloadManager.h"
#include "views/CsvExport.h"
#include "views/ui/DetailTripsModel.h"

#include <gtest/gtest.h>

#include <optional>

namespace kilvar {
namespace {

using test::numberedTrip;
using test::readBytes;
using Kind = test::ScriptedPrompter::Kind;

class CsvExportFlowTest : public ::testing::Test {
protected:
    CsvExportFlowTest()
    {
        // The locale is fixed to US English so numbers and dates in the CSV have a known form; the
        // German case sets its own.
        model.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        // One trip of each kind: work, personal, and personal with its places hidden, which the
        // map formats leave out.
        trips = {numberedTrip(1, Work), numberedTrip(2, Personal), numberedTrip(3, PersonalHidden)};
        trips[0].distance = 1234.56;
        trips[0].startAddress = "A St";
        trips[0].endAddress = "B Ave";
        // A comment holding a comma must come out quoted in the CSV, as the second case checks.
        trips[1].comment = "lunch, then depot";
        for (const Trip& trip : trips)
            store.append(trip);
        model.setTripStore(&store);
        // The store was filled from the same vector in the same order, so record i of the grid is
        // store position i.
        model.setGrid(fillGrid(trips, filter, ""));
    }

    // The full path of a name inside the temp folder, in the form the dialog returns.
    QString path(const char* name) const { return QString::fromStdString((folder / name).string()); }

    test::TempFolder folder;
    test::ScriptedPrompter prompter;
    DownloadManager store;
    DetailTripsModel model;
    std::vector<Trip> trips;
    // With these settings all three trips are listed, as the "Exported 3 trips" outcome shows.
    TripFilter filter{{}, {}, true, true, 12};
};

TEST_F(CsvExportFlowTest, SaveDialog)
{
    // No answer stands for Cancel: nothing is written and both parts of the outcome stay empty,
    // after exactly one dialog call.
    prompter.answerSaveFile(std::nullopt);
    const ExportOutcome cancelled = exportListedTrips(model, store, prompter, folder.path());
    EXPECT_TRUE(cancelled.file.empty());
    EXPECT_TRUE(cancelled.text.isEmpty());
    ASSERT_EQ(prompter.calls().size(), 1U);
    const Prompter::FileDialog& dialog = *prompter.calls()[0].dialog;
    EXPECT_EQ(dialog.title, "Save Report Log As...");
    EXPECT_EQ(dialog.folder.toStdString(), folder.path().string());
    EXPECT_EQ(dialog.fileName, "Kilvar Log Report Log.csv");
    EXPECT_EQ(dialog.filter,
              "(*.csv);;GPS Exchange (*.gpx);;Google Earth KML (*.kml);;All Files (*.*)");
    EXPECT_EQ(test::fileCount(folder.path()), 0);
}

TEST_F(CsvExportFlowTest, WritesTheGridsTextsInRecordOrderAsTheToolDoes)
{
    // Asked for report.txt under the default CSV type, the export writes report.csv instead and
    // creates no report.txt.
    prompter.answerSaveFile(path("report.txt"));
    const ExportOutcome exported = exportListedTrips(model, store, prompter, folder.path());
    EXPECT_FALSE(std::filesystem::exists(folder / "report.txt"));
    // The status bar names what was written, and where.
    EXPECT_EQ(exported.file, folder / "report.csv");
    EXPECT_EQ(exported.text, QStringLiteral("Exported 3 trips as CSV to ") + path("report.csv"));
    const std::string written = readBytes(folder / "report.csv");
    // The expected text carries 1234.59997558594 rather than 1234.56, so the check pins the exact
    // digits written; each record ends with CRLF.
    EXPECT_NE(
        written.find("1,1,Work,1234.59997558594,3/5/2013 8:00:00 AM,3/5/2013 9:12:00 AM,A St,B Ave,\r\n2,"),
        std::string::npos)
        << written;
    EXPECT_NE(written.find(",\"lunch, then depot\"\r\n3,1,Personal,13,"), std::string::npos) << written;
    // The English texts of the grid are those kilvar-tool writes.
    ASSERT_TRUE(writeCsvFile(folder / "tool.csv", model.grid(), trips).ok());
    EXPECT_EQ(written, readBytes(folder / "tool.csv"));
    EXPECT_TRUE(prompter.calls().size() == 1U);
}

TEST_F(CsvExportFlowTest, NumbersAndDatesOfTheUsersSettings)
{
    model.setLocale(QLocale(QLocale::German, QLocale::Germany));
    prompter.answerSaveFile(path("bericht.csv"));
    exportListedTrips(model, store, prompter, folder.path());
    const std::string written = readBytes(folder / "bericht.csv");
    EXPECT_NE(
        written.find(
            "\r\n1,1,Work,\"1234,59997558594\",05.03.2013 08:00:00,05.03.2013 09:12:00,A St,B Ave,\r\n"),
        std::string::npos)
        << written;
}

TEST_F(CsvExportFlowTest, ChangedNameReplacesAFileOnlyWhenTheUserSaysSo)
{
    // report.txt maps onto the existing report.csv, a name the dialog never showed, so the flow
    // asks itself; No keeps the earlier bytes.
    test::writeBytes(folder / "report.csv", "earlier");
    prompter.answerSaveFile(path("report.txt"));
    prompter.answerWarning(Prompter::Answer::No);
    exportListedTrips(model, store, prompter, folder.path());
    EXPECT_EQ(readBytes(folder / "report.csv"), "earlier");
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{path("report.csv") + " already exists.\nDo you want to replace it?"});

    prompter.answerSaveFile(path("report.txt"));
    prompter.answerWarning(Prompter::Answer::Yes);
    exportListedTrips(model, store, prompter, folder.path());
    EXPECT_TRUE(readBytes(folder / "report.csv").starts_with(csvHeaderLine));

    // The dialog itself asked about the name it showed.
    prompter.answerSaveFile(path("report.csv"));
    // Choosing report.csv directly asks nothing more: the warning count stays at two and every
    // scripted answer was consumed.
    exportListedTrips(model, store, prompter, folder.path());
    EXPECT_TRUE(prompter.answersUsed());
    EXPECT_EQ(prompter.texts(Kind::Warning).size(), 2);
}

TEST_F(CsvExportFlowTest, EmptyGridWritesTheHeader)
{
    // With no rows the file holds the header line alone, under the name given plus .csv.
    model.clear();
    prompter.answerSaveFile(path("empty"));
    exportListedTrips(model, store, prompter, folder.path());
    EXPECT_EQ(readBytes(folder / "empty.csv"), csvHeaderLine);
}

TEST_F(CsvExportFlowTest, FileThatCannotBeCreatedIsReported)
{
    // A plain file where the path needs a folder makes creating the output fail, which is reported
    // as an error naming the full path.
    test::writeBytes(folder / "not-a-folder", "");
    prompter.answerSaveFile(path("not-a-folder/report.csv"));
    exportListedTrips(model, store, prompter, folder.path());
    EXPECT_EQ(prompter.texts(Kind::Error),
              QStringList{"Unable to save file: " + path("not-a-folder/report.csv")});
}

// The map files take the listed trips' points from the store; what each names is in MapFileWriterTest.
TEST_F(CsvExportFlowTest, FileTypeChosenInTheDialogDecidesFormatAndExtension)
{
    const QString gpx = QStringLiteral("GPS Exchange (*.gpx)");
    const QString kml = QStringLiteral("Google Earth KML (*.kml)");
    const QString csv = QStringLiteral("(*.csv)");
    const QString all = QStringLiteral("All Files (*.*)");
    struct Case {
        const char* chosen;
        QString type;
        const char* written;
        const char* begins;
    };
    // Under GPX or KML the name takes that extension unless it already ends in it in any letter
    // case (trips.KML stays); under the CSV type .gpx becomes .csv; under All Files a known
    // extension in any case decides the format, and any other name is written as CSV, so trips.dat
    // becomes trips.csv.
    const Case cases[] = {
        {"trips.txt", gpx, "trips.gpx", "<?xml"},
        {"trips", kml, "trips.kml", "<?xml"},
        {"trips.KML", kml, "trips.KML", "<?xml"},  // the user's spelling stays
        {"trips.kml", gpx, "trips.gpx", "<?xml"},
        {"trips.gpx", csv, "trips.csv", "Index, "},
        {"trips.Gpx", all, "trips.Gpx", "<?xml"},  // under All Files the extension decides
        {"trips.dat", all, "trips.csv", "Index, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen + (" as " + c.type.toStdString()));
        // A fresh folder for each case lets fileCount prove that exactly one file was written.
        test::TempFolder target;
        prompter.answerSaveFile(QString::fromStdString((target / c.chosen).string()), c.type);
        exportListedTrips(model, store, prompter, target.path());
        EXPECT_EQ(test::fileCount(target.path()), 1);
        EXPECT_TRUE(readBytes(target / c.written).starts_with(c.begins));
    }
    EXPECT_TRUE(prompter.texts(Kind::Error).isEmpty());
}

TEST_F(CsvExportFlowTest, MapFileHoldsTheListedTripsButThePrivateOnes)
{
    QString outcome;
    const auto exported = [&](const char* name, const char* type) {
        prompter.answerSaveFile(path(name), QString::fromLatin1(type));
        outcome = exportListedTrips(model, store, prompter, folder.path()).text;
        return readBytes(folder / name);
    };
    // Counts overlapping matches as well, since the search resumes one byte after each hit.
    const auto count = [](const std::string& text, const std::string& what) {
        std::size_t found = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++found;
        return found;
    };
    // Trip 3 keeps its places private.
    std::string written = exported("all.gpx", "GPS Exchange (*.gpx)");
    // Two of the three listed trips: the hidden one is left out, so the outcome says 2 where the
    // CSV said 3.
    EXPECT_EQ(count(written, "<trk>"), 2U);
    EXPECT_EQ(count(written, "<trkpt "), 6U);
    EXPECT_NE(written.find("<name>Trip 2</name>"), std::string::npos) << written;
    EXPECT_EQ(written.find("Trip 3"), std::string::npos) << written;
    EXPECT_NE(written.find("<trkpt lat=\"11.000000\" lon=\"-100.500000\">"), std::string::npos) << written;
    EXPECT_EQ(outcome, QStringLiteral("Exported 2 trips as GPX to ") + path("all.gpx"));

    // The grid's filter: work trips only.
    TripFilter workOnly = filter;
    workOnly.personal = false;
    // Refilled with personal off, the grid lists only trip 1, and the outcome uses the singular
    // "trip".
    model.setGrid(fillGrid(trips, workOnly, ""));
    written = exported("work.kml", "Google Earth KML (*.kml)");
    EXPECT_EQ(count(written, "<Placemark>"), 1U);
    EXPECT_EQ(outcome, QStringLiteral("Exported 1 trip as KML to ") + path("work.kml"));
    EXPECT_NE(written.find("<name>Trip 1</name>"), std::string::npos) << written;

    // A store refilled after the grid was filled (a download under way) lists other trips at those
    // places: they are not the listed ones and stay out.
    model.setGrid(fillGrid(trips, filter, ""));
    // Store position 0 now holds trip 5, which the grid never listed, while position 1 still holds
    // trip 2; only trip 2 is exported, so a trip is not taken by its position alone.
    store.clear();
    store.append(test::numberedTrip(5, Work));
    store.append(trips[1]);
    written = exported("refilled.gpx", "GPS Exchange (*.gpx)");
    EXPECT_EQ(count(written, "<trk>"), 1U);
    EXPECT_NE(written.find("<name>Trip 2</name>"), std::string::npos) << written;
    EXPECT_TRUE(prompter.texts(Kind::Error).isEmpty());
}

// The comment file of the trips is a .csv only by mistake, yet Export must not land on it: the user
// is told, and the file stays as it was.
TEST_F(CsvExportFlowTest, AnOutputThatIsAnInputIsRefused)
{
    const auto comments = folder / "comments.csv";
    test::writeBytes(comments, "1,lunch\r\n");
    // Each input pairs a role name, used in the error text, with its path.
    const std::pair<std::string, std::filesystem::path> inputs[] = {{"comment file", comments}};
    prompter.answerSaveFile(path("comments.csv"));
    exportListedTrips(model, store, prompter, folder.path(), inputs);
    ASSERT_EQ(prompter.texts(Kind::Error).size(), 1);
    EXPECT_EQ(prompter.texts(Kind::Error)[0].toStdString(),
              "The output " + comments.string() + " is the comment file " + comments.string() +
                  ": nothing was written. Give another output file.");
    EXPECT_EQ(readBytes(comments), "1,lunch\r\n");
    // The comment file is still the only file in the folder.
    EXPECT_EQ(test::fileCount(folder.path()), 1);
}

}  // namespace
}  // namespace kilvar

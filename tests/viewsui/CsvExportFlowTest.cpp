#include "views/ui/CsvExportFlow.h"

#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TempFolder.h"
#include "tests/viewsui/TripsPageFixture.h"
#include "views/CsvExport.h"
#include "views/ui/DetailTripsModel.h"

#include <gtest/gtest.h>

namespace kilvar {
namespace {

using test::numberedTrip;
using test::readBytes;
using Kind = test::ScriptedPrompter::Kind;

class CsvExportFlowTest : public ::testing::Test {
protected:
    CsvExportFlowTest()
    {
        model.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        trips = {numberedTrip(1, Work), numberedTrip(2, Personal), numberedTrip(3, PersonalHidden)};
        trips[0].distance = 1234.56;
        trips[0].startAddress = "A St";
        trips[0].endAddress = "B Ave";
        trips[1].comment = "lunch, then depot";
        model.setGrid(fillGrid(trips, filter, ""));
    }

    QString path(const char* name) const { return QString::fromStdString((folder / name).string()); }

    test::TempFolder folder;
    test::ScriptedPrompter prompter;
    DetailTripsModel model;
    std::vector<Trip> trips;
    TripFilter filter{{}, {}, true, true, 12};
};

TEST_F(CsvExportFlowTest, SaveDialog)
{
    prompter.answerSaveFile(std::nullopt);
    exportListedTrips(model, prompter, folder.path());
    ASSERT_EQ(prompter.calls().size(), 1U);
    const Prompter::FileDialog& dialog = *prompter.calls()[0].dialog;
    EXPECT_EQ(dialog.title, "Save Report Log As...");
    EXPECT_EQ(dialog.folder.toStdString(), folder.path().string());
    EXPECT_EQ(dialog.fileName, "Kilvar Log Report Log.csv");
    EXPECT_EQ(dialog.filter, "(*.csv);;All Files (*.*)");
    EXPECT_EQ(test::fileCount(folder.path()), 0);
}

TEST_F(CsvExportFlowTest, WritesTheGridsTextsInRecordOrderAsTheToolDoes)
{
    prompter.answerSaveFile(path("report.txt"));
    exportListedTrips(model, prompter, folder.path());
    EXPECT_FALSE(std::filesystem::exists(folder / "report.txt"));
    const std::string written = readBytes(folder / "report.csv");
    EXPECT_NE(
        written.find("1,1,Work,1234.59997558594,3/5/2013 8:00:00 AM,3/5/2013 9:12:00 AM,A St,B Ave,\r\n2,"),
        std::string::npos)
        << written;
    EXPECT_NE(written.find(",\"lunch, then depot\"\r\n3,1,Personal,13,"), std::string::npos) << written;
    // The English texts of the grid are those kilvar-tool writes.
    ASSERT_TRUE(writeCsvFile(folder / "tool.csv", model.grid()).ok());
    EXPECT_EQ(written, readBytes(folder / "tool.csv"));
    EXPECT_TRUE(prompter.calls().size() == 1U);
}

TEST_F(CsvExportFlowTest, NumbersAndDatesOfTheUsersSettings)
{
    model.setLocale(QLocale(QLocale::German, QLocale::Germany));
    prompter.answerSaveFile(path("bericht.csv"));
    exportListedTrips(model, prompter, folder.path());
    const std::string written = readBytes(folder / "bericht.csv");
    EXPECT_NE(
        written.find(
            "\r\n1,1,Work,\"1234,59997558594\",05.03.2013 08:00:00,05.03.2013 09:12:00,A St,B Ave,\r\n"),
        std::string::npos)
        << written;
}

TEST_F(CsvExportFlowTest, ChangedNameReplacesAFileOnlyWhenTheUserSaysSo)
{
    test::writeBytes(folder / "report.csv", "earlier");
    prompter.answerSaveFile(path("report.txt"));
    prompter.answerWarning(Prompter::Answer::No);
    exportListedTrips(model, prompter, folder.path());
    EXPECT_EQ(readBytes(folder / "report.csv"), "earlier");
    EXPECT_EQ(prompter.texts(Kind::Warning),
              QStringList{path("report.csv") + " already exists.\nDo you want to replace it?"});

    prompter.answerSaveFile(path("report.txt"));
    prompter.answerWarning(Prompter::Answer::Yes);
    exportListedTrips(model, prompter, folder.path());
    EXPECT_TRUE(readBytes(folder / "report.csv").starts_with(csvHeaderLine));

    // The dialog itself asked about the name it showed.
    prompter.answerSaveFile(path("report.csv"));
    exportListedTrips(model, prompter, folder.path());
    EXPECT_TRUE(prompter.answersUsed());
    EXPECT_EQ(prompter.texts(Kind::Warning).size(), 2);
}

TEST_F(CsvExportFlowTest, EmptyGridWritesTheHeader)
{
    model.clear();
    prompter.answerSaveFile(path("empty"));
    exportListedTrips(model, prompter, folder.path());
    EXPECT_EQ(readBytes(folder / "empty.csv"), csvHeaderLine);
}

TEST_F(CsvExportFlowTest, FileThatCannotBeCreatedIsReported)
{
    test::writeBytes(folder / "not-a-folder", "");
    prompter.answerSaveFile(path("not-a-folder/report.csv"));
    exportListedTrips(model, prompter, folder.path());
    EXPECT_EQ(prompter.texts(Kind::Error),
              QStringList{"Unable to save file: " + path("not-a-folder/report.csv")});
}

}  // namespace
}  // namespace kilvar

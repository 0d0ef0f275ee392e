/*
 * Tests of TripComments, which opens the comment dialog for a trip and then writes the confirmed
 * text to the trip store, the grid cell and the comment file. Each test builds a page that shows
 * three Work trips, a scripted prompter and one CommentDialog. The test answers the dialog through
 * a zero-delay timer queued before the call that opens it, so the answer runs inside the dialog's
 * own event loop. Each answer first records what the dialog showed in visits, which lets a test
 * check both the prefill and the outcome.
 */
#include "views/ui/TripComments.h"

#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Widgets.h"
#include "tests/viewsui/TripsPageFixture.h"
#include "views/CommentFile.h"
#include "views/ui/CommentDialog.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace kilvar {
namespace {

using Col = DetailTripsModel::Column;
using test::numberedTrip;
using test::readBytes;
using Kind = test::ScriptedPrompter::Kind;

// What the dialog showed when it opened, and how the test answered.
struct DialogVisit {
    QString caption;
    QString description;
    QString comment;
    bool keepComment = false;
};

class TripCommentsTest : public ::testing::Test {
protected:
    TripCommentsTest()
    {
        // Trips get ids 1 to 3 in store order, so record index is id - 1, as focusTrip assumes.
        for (std::int32_t id = 1; id <= 3; ++id)
            store.append(numberedTrip(id, Work));
        page.model().setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
        page.model().setTripStore(&store);
        page.model().setGrid(fillRun(store.snapshot(), 12, ""));
        // No comment file exists yet here; tests that need content write the file and load it
        // again.
        comments.loadComments(commentFile);
        // This connection routes a grid double click to the same editRecord that tests call
        // directly.
        QObject::connect(&page, &DetailTripsPage::commentRequested, &comments, &TripComments::editRecord);
    }

    // Answers the next showing of the dialog: the memo's new text and "Keep comment", or Cancel.
    void answerDialog(std::optional<QString> text, bool keep = false)
    {
        // With the dialog as context, the lambda runs on the next event-loop pass, which happens
        // while the dialog is open.
        QTimer::singleShot(0, &dialog, [this, text, keep] {
            // The visit is captured before the memo and box are changed, so it holds the prefilled
            // values.
            visits.push_back({dialog.windowTitle(), dialog.descriptionBox_->text(), dialog.comment(),
                              dialog.keepComment()});
            if (!text) {
                dialog.cancelButton_->click();
                return;
            }
            dialog.memo_->setPlainText(*text);
            dialog.keepCommentCheck_->setChecked(keep);
            dialog.okButton_->click();
        });
    }

    void focusTrip(std::int32_t id)
    {
        // The grid orders rows differently from the store (row 0 is the newest trip), so the
        // record is mapped to its display row.
        const std::size_t record = static_cast<std::size_t>(id - 1);
        test::widgetNamed<QTableView>(page, "DetailTripMapTable").setCurrentIndex(
            page.model().index(page.model().displayRowOf(record), Col::CarIdColumn));
    }

    std::vector<std::string> storedComments() const
    {
        std::vector<std::string> texts;
        for (const Trip& trip : store.snapshot())
            texts.push_back(trip.comment);
        return texts;
    }

    test::TempFolder folder;
    // The file sits in a fresh temporary folder, so every test starts without one.
    std::filesystem::path commentFile = commentFilePath(folder.path(), "12345");
    DownloadManager store;
    test::ScriptedPrompter prompter;
    DetailTripsPage page;
    CommentDialog dialog;
    // This member is declared after everything it references, so those are constructed before it
    // and destroyed after it.
    TripComments comments{page, store, prompter, dialog};
    std::vector<DialogVisit> visits;
};

TEST_F(TripCommentsTest, NoFocusedRowAsksForOne)
{
    // No current index was ever set, so the only outcome is the information prompt.
    comments.editFocusedTrip();
    EXPECT_EQ(prompter.texts(Kind::Information),
              QStringList{"Please select a trip record from the list first."});
    EXPECT_TRUE(visits.empty());
}

TEST_F(TripCommentsTest, ConfirmedCommentGoesToGridTripAndFile)
{
    focusTrip(2);
    answerDialog(QStringLiteral("client, visit"));
    comments.editFocusedTrip();
    ASSERT_EQ(visits.size(), 1U);
    EXPECT_EQ(visits[0].caption, "Comment/Note for Trip ID 2");
    EXPECT_EQ(visits[0].description, "Trip ID: 2  ---  Car ID: 1  ---  Start Date-Time: 3/6/2013 8:00:00 AM"
                                     "  ---  End Date-Time: 3/6/2013 9:12:00 AM");
    EXPECT_EQ(page.model().cellText(1, Col::CommentColumn), "client, visit");
    EXPECT_EQ(storedComments(), (std::vector<std::string>{"", "client, visit", ""}));
    // One line per trip in store order, ending in CR LF; a comma inside the comment is written as
    // is.
    EXPECT_EQ(readBytes(commentFile), "1,\r\n2,client, visit\r\n3,\r\n");
    EXPECT_TRUE(prompter.calls().empty());
}

TEST_F(TripCommentsTest, KeptCommentPrefillsTheNextTripWithoutOne)
{
    focusTrip(1);
    answerDialog(QStringLiteral("site visit"), true);
    comments.editFocusedTrip();
    // A trip without comment opens with the kept text, ticked.
    answerDialog(QStringLiteral("site visit"), true);
    // Trip 2 has no comment, so the dialog opens with the kept "site visit" text and the box
    // ticked.
    comments.editRecord(1);
    // A trip with a comment opens with its own text, unticked.
    answerDialog(std::nullopt);
    // Trip 1 now has its own text, so the dialog shows that text unticked, and the Cancel changes
    // nothing.
    comments.editRecord(0);
    ASSERT_EQ(visits.size(), 3U);
    EXPECT_EQ(visits[0].comment, "");
    EXPECT_FALSE(visits[0].keepComment);
    EXPECT_EQ(visits[1].comment, "site visit");
    EXPECT_TRUE(visits[1].keepComment);
    EXPECT_EQ(visits[2].comment, "site visit");
    EXPECT_FALSE(visits[2].keepComment);
}

TEST_F(TripCommentsTest, CancelComentChangesNothing)
{
    answerDialog(std::nullopt);
    comments.editRecord(2);
    EXPECT_EQ(visits.size(), 1U);
    EXPECT_EQ(storedComments(), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(page.model().cellText(2, Col::CommentColumn), "");
    // A cancelled edit does not even create the comment file.
    EXPECT_FALSE(std::filesystem::exists(commentFile));
}

TEST_F(TripCommentsTest, DoubleClickOpensTheDialogForThatRow)
{
    page.resize(1000, 600);
    page.show();
    // Mouse events only reach cells once the table is laid out and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    answerDialog(QStringLiteral("from the grid"));
    // Row 0 shows the newest trip.
    QTableView& table = test::widgetNamed<QTableView>(page, "DetailTripMapTable");
    const QRect cell = table.visualRect(page.model().index(0, Col::StartAddressColumn));
    // The first click selects the row; the double click then emits commentRequested for it.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(visits.size(), 1U);
    EXPECT_EQ(visits[0].caption, "Comment/Note for Trip ID 3");
    EXPECT_EQ(storedComments(), (std::vector<std::string>{"", "", "from the grid"}));
}

TEST_F(TripCommentsTest, FailedBackupKeepsTheCommentForTheNextSave)
{
    test::writeBytes(commentFile, "1,old\r\n2,\r\n3,\r\n");
    // A directory in the backup's place makes the backup fail, so the save is abandoned.
    std::filesystem::create_directories(commentBackupPath(commentFile) / "in-the-way");
    answerDialog(QStringLiteral("new"));
    comments.editRecord(1);
    EXPECT_EQ(prompter.texts(Kind::Information),
              QStringList{"Error: Unable to make a backup of comment file."});
    EXPECT_EQ(readBytes(commentFile), "1,old\r\n2,\r\n3,\r\n");
    // The new text stays in the store although the file was not written.
    EXPECT_EQ(storedComments()[1], "new");
    // Removing the obstacle lets the next save write the kept comment.
    std::filesystem::remove_all(commentBackupPath(commentFile));
    comments.saveComments();
    EXPECT_EQ(readBytes(commentFile), "1,\r\n2,new\r\n3,\r\n");
}

TEST_F(TripCommentsTest, LinesThatCouldNotBeReadAreToldOnceAndKept)
{
    const std::string content = "1,one\r\nsecond part of one\r\n3,three\r\n";
    test::writeBytes(commentFile, content);
    comments.loadComments(commentFile);
    comments.loadComments(commentFile);
    // Loading twice still gives one warning for the same unreadable lines.
    EXPECT_EQ(prompter.texts(Kind::Warning), QStringList{QString::fromStdString(unreadableCommentLinesText(
                                                 commentFile, std::vector<std::size_t>{2}))});
    EXPECT_EQ(storedComments(), (std::vector<std::string>{"one", "", "three"}));
    comments.saveComments();
    // The unreadable line is written back where it stood, so the file comes back byte for byte.
    EXPECT_EQ(readBytes(commentFile), content) << "no comment changed";
}

TEST_F(TripCommentsTest, TripsOfAnotherDataSetAreNotWrittenOverItsComments)
{
    test::writeBytes(commentFile, "1,kept\r\n");
    // Once the file is forgotten, saving writes nothing over it.
    comments.forgetCommentFile();
    comments.saveComments();
    EXPECT_EQ(readBytes(commentFile), "1,kept\r\n");
}

}  // namespace
}  // namespace kilvar

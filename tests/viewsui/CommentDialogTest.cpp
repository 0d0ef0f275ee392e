#include "views/ui/CommentDialog.h"
#include "views/ui/EditTripOptionsDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace kilvar {
namespace {

// Runs the action once the modal dialog is up.
void whileShown(QDialog& dialog, std::function<void()> action)
{
    // A zero delay fires once the modal loop processes events. Because the dialog is the context,
    // the call is dropped if the dialog is gone first.
    QTimer::singleShot(0, &dialog, [&dialog, action = std::move(action)] {
        // Reports the failure and rejects the dialog so a running modal loop still ends, rather
        // than acting on a hidden dialog.
        if (!dialog.isVisible()) {
            ADD_FAILURE() << "the dialog is not showing";
            dialog.reject();
            return;
        }
        action();
    });
}

// The expected list in TextsOfTheDialog depends on the order in which findChildren returns the
// labels.
QStringList labelTexts(const QWidget& widget)
{
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

class CommentDialogTest : public ::testing::Test {
protected:
    // Opens the dialog with the comment, runs the action while it shows; its result.
    bool edit(const QString& comment, bool keep, std::function<void()> action)
    {
        // Queued before editComment, because editComment blocks until the dialog closes.
        whileShown(dialog, std::move(action));
        return dialog.editComment(QStringLiteral("Comment/Note for Trip ID 7"),
                                  QStringLiteral("Trip ID: 7  ---  Car ID: 2"), comment, keep);
    }

    // gtest builds a fresh fixture, and so a fresh dialog, for each test.
    CommentDialog dialog;
};

TEST_F(CommentDialogTest, TextsOfTheDialog)
{
    EXPECT_EQ(dialog.windowTitle(), "Comment / Note");
    EXPECT_EQ(labelTexts(dialog), (QStringList{"Trip Description:", "Comment:", "(Max 255 characters)"}));
    EXPECT_EQ(dialog.keepCommentCheck_->text(), "Keep comment");
    EXPECT_EQ(dialog.okButton_->text(), "OK");
    EXPECT_EQ(dialog.cancelButton_->text(), "Cancel Coment");
    EXPECT_EQ(dialog.memo_->objectName(), "Memo");
    EXPECT_EQ(dialog.descriptionBox_->objectName(), "MemoDescription");
    EXPECT_EQ(dialog.keepCommentCheck_->objectName(), "KeepComment");
}

TEST_F(CommentDialogTest, OpensWithTheTripsTextsAndTheFocusInTheMemo)
{
    const bool accepted = edit("earlier", true, [this] {
        EXPECT_EQ(dialog.windowTitle(), "Comment/Note for Trip ID 7");
        EXPECT_EQ(dialog.descriptionBox_->text(), "Trip ID: 7  ---  Car ID: 2");
        EXPECT_TRUE(dialog.descriptionBox_->isReadOnly());
        // The description box must not be reachable with Tab.
        EXPECT_FALSE(dialog.descriptionBox_->focusPolicy() & Qt::TabFocus);
        EXPECT_EQ(dialog.comment(), "earlier");
        EXPECT_TRUE(dialog.keepComment());
        EXPECT_EQ(dialog.focusWidget(), dialog.memo_);
        dialog.okButton_->click();
    });
    EXPECT_TRUE(accepted);
}

TEST_F(CommentDialogTest, EnterConfirmsInsteadOfStartingALine)
{
    const bool accepted = edit("", false, [this] {
        QTest::keyClicks(dialog.memo_, "client");
        // Return accepts the dialog instead of inserting a line, so the comment stays "client".
        QTest::keyClick(dialog.memo_, Qt::Key_Return);
    });
    EXPECT_TRUE(accepted);
    EXPECT_EQ(dialog.comment(), "client");
}

TEST_F(CommentDialogTest, CancelComentCloses)
{
    EXPECT_FALSE(edit("", false, [this] { dialog.cancelButton_->click(); }));
}

TEST_F(CommentDialogTest, AtMost255CharactersOnOneLine)
{
    // Typing 250 a's and then nine letters keeps only five of the letters, reaching 255
    // characters. Pasted CRLF and LF breaks each become one space, and set text is cut to its
    // first 255 characters.
    edit("", false, [this] {
        QTest::keyClicks(dialog.memo_, QString(250, QLatin1Char('a')));
        QTest::keyClicks(dialog.memo_, "bcdefghij");
        EXPECT_EQ(dialog.comment(), QString(250, QLatin1Char('a')) + "bcdef");
        dialog.memo_->clear();
        QApplication::clipboard()->setText(QStringLiteral("first\r\nsecond\nthird"));
        dialog.memo_->paste();
        EXPECT_EQ(dialog.comment(), "first second third");
        dialog.memo_->setPlainText(QString(300, QLatin1Char('x')) + "\nmore");
        EXPECT_EQ(dialog.comment(), QString(255, QLatin1Char('x')));
        // Closes the modal loop; the result is not checked here.
        dialog.accept();
    });
}

TEST(EditTripOptionsDialog, ButtonsAndTheirResults)
{
    EditTripOptionsDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Trips Edit Options");
    // The same dialog is shown again for each case, and choose returns the choice of the button
    // clicked.
    const std::pair<QPushButton*, EditTripOptionsDialog::Choice> cases[] = {
        {dialog.deleteTripsButton_, EditTripOptionsDialog::DeleteTrips},
        {dialog.editCarIdButton_, EditTripOptionsDialog::EditCarId},
        {dialog.cancelButton_, EditTripOptionsDialog::Cancel},
    };
    EXPECT_EQ(dialog.deleteTripsButton_->text(), "Delete Trips");
    EXPECT_EQ(dialog.editCarIdButton_->text(), "Edit Trip Car ID");
    EXPECT_EQ(dialog.cancelButton_->text(), "Cancel");
    for (const auto& [button, choice] : cases) {
        whileShown(dialog, [button] { button->click(); });
        EXPECT_EQ(dialog.choose(), choice) << button->text().toStdString();
    }
}

}  // namespace
}  // namespace kilvar

#include "common/ui/ProgressWindow.h"
#include "device/ui/ActivityList.h"
#include "tests/support/TempFolder.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace kilvar::test {
namespace {

TEST(ProgressWindowTest, LayoutOfTheWindow)
{
    ProgressWindow form;
    EXPECT_EQ(form.size(), QSize(480, 108));
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(form.progressBar_->minimum(), 0);
    EXPECT_EQ(form.progressBar_->maximum(), 0) << "marquee";
    EXPECT_EQ(form.pleaseWaitLabel_->text(), QStringLiteral("Please wait:"));
    EXPECT_EQ(form.pleaseWaitLabel_->pos(), QPoint(40, 81));
    EXPECT_EQ(form.taskLabel_->pos(), QPoint(104, 81));
    EXPECT_EQ(form.cancelButton_->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(form.cancelButton_->pos(), QPoint(349, 78));
}

TEST(ProgressWindowTest, CancelBeforeTheTaskDidAnythingClosesAtOnce)
{
    ProgressWindow form;
    QTimer::singleShot(0, form.cancelButton_, &QPushButton::click);
    EXPECT_EQ(form.showModal(), ProgressWindow::ResultCancel);
    EXPECT_FALSE(form.isVisible());
}

TEST(ProgressWindowTest, AnOkSetWhileHiddenIsResetByTheNextShowing)
{
    ProgressWindow form;
    form.setModalResult(ProgressWindow::ResultOk);
    QTimer::singleShot(0, &form, [&form] {
        EXPECT_EQ(form.modalResult(), ProgressWindow::ResultNone);
        form.setModalResult(ProgressWindow::ResultCancel);
    });
    EXPECT_EQ(form.showModal(), ProgressWindow::ResultCancel);
}

TEST(ActivityListTest, SavesEveryLineWithCrLfAsEightBitText)
{
    TempFolder folder;
    ActivityList list;
    ASSERT_TRUE(list.save(folder / "empty.txt").ok());
    EXPECT_EQ(readBytes(folder / "empty.txt"), "");
    list.append(QStringLiteral("Device conected"));
    list.append(QStringLiteral("Caf\u00e9"));
    ASSERT_TRUE(list.save(folder / "KV_Log.txt").ok());
    EXPECT_EQ(readBytes(folder / "KV_Log.txt"), "Device conected\r\nCaf\xe9\r\n");
    EXPECT_FALSE(list.save(folder / "missing" / "KV_Log.txt").ok());
}

}  // namespace
}  // namespace kilvar::test

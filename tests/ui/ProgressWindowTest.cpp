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
    ProgressWindow window;
    EXPECT_EQ(window.size(), QSize(480, 108));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window.progressBar_->minimum(), 0);
    EXPECT_EQ(window.progressBar_->maximum(), 0) << "marquee";
    EXPECT_EQ(window.pleaseWaitLabel_->text(), QStringLiteral("Please wait:"));
    EXPECT_EQ(window.pleaseWaitLabel_->pos(), QPoint(40, 81));
    EXPECT_EQ(window.taskLabel_->pos(), QPoint(104, 81));
    EXPECT_EQ(window.cancelButton_->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(window.cancelButton_->pos(), QPoint(349, 78));
}

TEST(ProgressWindowTest, CancelBeforeTheTaskDidAnythingClosesAtOnce)
{
    ProgressWindow window;
    QTimer::singleShot(0, window.cancelButton_, &QPushButton::click);
    EXPECT_EQ(window.showModal(), ProgressWindow::ResultCancel);
    EXPECT_FALSE(window.isVisible());
}

TEST(ProgressWindowTest, AnOkSetWhileHiddenIsResetByTheNextShowing)
{
    ProgressWindow window;
    window.setModalResult(ProgressWindow::ResultOk);
    QTimer::singleShot(0, &window, [&window] {
        EXPECT_EQ(window.modalResult(), ProgressWindow::ResultNone);
        window.setModalResult(ProgressWindow::ResultCancel);
    });
    EXPECT_EQ(window.showModal(), ProgressWindow::ResultCancel);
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

/*
 * Tests the modal progress window. Its labels must fit at two font sizes, and its bar switches
 * between a marquee and a known range. Cancel only requests a stop and waits for the task's
 * endTask, a second run is refused while one is up, and an end reported outside a run is dropped.
 * showModal runs a nested loop, so each test makes its checks and calls endTask from inside it,
 * through a single-shot timer or the callback given to showModal. ActivityList's save to
 * CRLF-terminated 8-bit text is checked here too.
 */
#include "common/ui/ProgressWindow.h"
#include "device/ui/ActivityList.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Widgets.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace kilvar::test {
namespace {

QLabel& labelOf(ProgressWindow& window, const char* name)
{
    // Looks the label up by its object name.
    return widgetNamed<QLabel>(window, name);
}

QPushButton& cancelButtonOf(ProgressWindow& window)
{
    return widgetNamed<QPushButton>(window, "CancelButton");
}

// The address refresh's texts, the longest the window shows, whole at the standard font and at a
// larger one, in a window at least as large as the standard 480 by 108.
TEST(ProgressWindowTest, EveryTextIsWholeAtEveryFontSize)
{
    for (const qreal points : {9.0, 14.0}) {
        SCOPED_TRACE(points);
        ProgressWindow window;
        QFont font = window.font();
        font.setPointSizeF(points);
        window.setFont(font);
        window.setTask(QStringLiteral("Updating Addresses..."));
        window.setAdvice(
            QStringLiteral("Process is dependant on the number of trips and the internet connection speed."));
        window.setCounter(QStringLiteral("12345"), QStringLiteral("of"), QStringLiteral("12345"));
        // Runs once the modal loop has started and laid the window out; endTask inside it lets
        // showModal return.
        QTimer::singleShot(0, &window, [&] {
            EXPECT_GE(window.width(), ProgressWindow::layoutSize.width());
            EXPECT_GE(window.height(), ProgressWindow::layoutSize.height());
            for (const char* name : {"LabelDisclaimer", "Label1", "LabelUpdateType", "LabelIndexCount",
                                     "LabelOf", "LabelTotalAddresses"}) {
                QLabel& label = labelOf(window, name);
                EXPECT_GE(label.width(), label.sizeHint().width()) << name;
                EXPECT_TRUE(window.rect().contains(label.geometry())) << name;
            }
            EXPECT_TRUE(window.rect().contains(cancelButtonOf(window).geometry()));
            EXPECT_EQ(labelOf(window, "Label1").text(), QStringLiteral("Please wait:"));
            EXPECT_EQ(window.counter(), QStringLiteral("12345 of 12345"));
            window.endTask();
        });
        // endTask without an argument ends the run with ResultOk.
        EXPECT_EQ(window.showModal(), ProgressWindow::ResultOk);
    }
}

TEST(ProgressWindowTest, TheBarShowsHowFarTheTaskIsWhereItKnows)
{
    ProgressWindow window;
    auto& bar = widgetNamed<QProgressBar>(window, "cxProgressBar1");
    // A maximum of zero puts a QProgressBar into its busy indicator.
    EXPECT_EQ(bar.maximum(), 0) << "a marquee while nothing is known";
    window.setProgress(12, 240);
    EXPECT_EQ(bar.minimum(), 0);
    EXPECT_EQ(bar.maximum(), 240);
    EXPECT_EQ(bar.value(), 12);
    window.setProgress(262'000, 524'032);
    // Only the ratio is checked, so the bar may rescale totals this large.
    EXPECT_NEAR(double(bar.value()) / bar.maximum(), 0.5, 0.001);
    window.clearLabels();
    EXPECT_EQ(bar.maximum(), 0);
}

// Cancel asks the task to stop; the window says so and stays up until the task has returned.
TEST(ProgressWindowTest, CancelWaitsForTheTaskToReturn)
{
    ProgressWindow window;
    QTimer taskEnd;
    taskEnd.setSingleShot(true);
    // The task's end comes 50 ms after the cancel signal, so the window is checked while still
    // cancelling.
    QObject::connect(&window, &ProgressWindow::cancelled, [&] { taskEnd.start(50); });
    bool upWhileCancelling = false;
    QObject::connect(&taskEnd, &QTimer::timeout, [&] {
        upWhileCancelling = window.isVisible() && window.task() == QStringLiteral("Cancelling...") &&
                            !cancelButtonOf(window).isEnabled() && window.cancelRequested();
        window.endTask();
    });
    // The callback runs inside the modal run and clicks Cancel at once.
    const int result = window.showModal([&] { cancelButtonOf(window).click(); });
    // endTask with no argument would give Ok, yet the earlier Cancel decides the result.
    EXPECT_EQ(result, ProgressWindow::ResultCancel) << "the user's Cancel stands when the task then ends";
    EXPECT_TRUE(upWhileCancelling);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isBusy());
}

TEST(ProgressWindowTest, OneTaskAtATime)
{
    ProgressWindow window;
    int secondShowing = -1;
    int guardedCommands = 0;
    // whenIdle wraps the callback so it runs only while no task is up.
    const auto command = window.whenIdle([&] { ++guardedCommands; });
    window.showModal([&] {
        // A nested showModal during a run returns ResultNone at once instead of starting.
        secondShowing = window.showModal();
        command();
        window.endTask();
    });
    EXPECT_EQ(secondShowing, ProgressWindow::ResultNone);
    EXPECT_EQ(guardedCommands, 0);
    command();
    EXPECT_EQ(guardedCommands, 1);
}

TEST(ProgressWindowTest, AnEndReportedWhileNoTaskRunsIsIgnored)
{
    ProgressWindow window;
    // No run is active, so this result is not kept and does not carry into the next showModal.
    window.endTask(ProgressWindow::ResultCancel);
    EXPECT_EQ(window.modalResult(), ProgressWindow::ResultNone);
    EXPECT_EQ(window.showModal([&] { window.endTask(); }), ProgressWindow::ResultOk);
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
    // The accented character is written as its single Latin-1 byte, and every line ends in CR LF.
    EXPECT_EQ(readBytes(folder / "KV_Log.txt"), "Device conected\r\nCaf\xe9\r\n");
    // Saving into a folder that does not exist fails rather than creating it.
    EXPECT_FALSE(list.save(folder / "missing" / "KV_Log.txt").ok());
}

}  // namespace
}  // namespace kilvar::test

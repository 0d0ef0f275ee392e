// Correcting trips from the grid: the Work box, the context menu's "Mark as ..." and "Car", Ctrl+M
// and Undo change the type and car fields of the trips' lines in the data file, and the grid marks
// the corrected trips; another program holding the file, or a task under way, changes nothing and
// says so.
#include "views/ui/TripCorrectionFlow.h"

#include "sync/DataFileLock.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/viewsui/TripsPageFixture.h"
#include "views/ui/DetailTripsDelegate.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <functional>
#include <map>
#include <utility>

namespace kilvar {
namespace {

using Col = DetailTripsModel::Column;
using Kind = test::ScriptedPrompter::Kind;

class CountingWaiter final : public Waiter {
public:
    void wait(std::chrono::milliseconds duration) override
    {
        waited += duration;
        if (auto act = std::exchange(whileWaiting, nullptr))
            act();
    }
    std::chrono::milliseconds waited{0};
    // Runs in the first wait, as a click the window takes meanwhile.
    std::function<void()> whileWaiting;
};

class TripCorrectionFlowTest : public test::TripsPage {
protected:
    // Three Work trips of car 1 (trip 2 as `second` gives it), in the data file and in the grid.
    void showTrips(std::uint8_t second = Work)
    {
        for (std::int32_t id = 1; id <= 3; ++id)
            store.append(test::numberedTrip(id, id == 2 ? second : std::uint8_t{Work}));
        storeInDataFile();
        original = test::readBytes(dataFile);
        originalTrips = store.snapshot();
        model().setGrid(fillGrid(store.snapshot(), TripFilter{}, "http://maps.test"));
        page.setCarChoices([] {
            return std::vector<DetailTripsPage::CarChoice>{{1, QStringLiteral("1. FORD Focus")},
                                                           {2, QStringLiteral("2. VOLVO")}};
        });
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    }

    QTableView& table() { return pageWidget<QTableView>("DetailTripMapTable"); }
    int rowOf(std::int32_t id) { return model().displayRowOf(static_cast<std::size_t>(id - 1)); }
    QModelIndex cell(std::int32_t id, int column) { return model().index(rowOf(id), column); }

    void clickWorkBox(std::int32_t id, bool twice = false)
    {
        QStyleOptionViewItem option;
        option.initFrom(&table());
        option.rect = table().visualRect(cell(id, Col::WorkColumn));
        const QPoint box = DetailTripsDelegate::checkRect(option, false).center();
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, box);
        // The second click of a double click: a press, the double click and a release.
        if (twice)
            QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, box);
    }

    void select(std::initializer_list<std::int32_t> ids)
    {
        table().clearSelection();
        for (const std::int32_t id : ids)
            table().selectionModel()->select(cell(id, Col::NumberColumn),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    QAction* menuEntry(QMenu& menu, const QString& text)
    {
        for (QAction* action : menu.actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << "no menu entry " << text.toStdString();
        return nullptr;
    }

    // The data file as it was, with the lines of these trips as they are written with these types
    // and cars.
    std::string fileWith(const std::map<std::int32_t, std::pair<std::uint8_t, std::int32_t>>& changed)
    {
        std::string expected = original;
        for (const auto& [id, marking] : changed) {
            Trip trip = originalTrips.at(static_cast<std::size_t>(id - 1));
            const std::string before = tripLine(trip);
            trip.tripType = marking.first;
            trip.carId = marking.second;
            expected.replace(expected.find(before), before.size(), tripLine(trip));
        }
        return expected;
    }

    bool marked(std::int32_t id)
    {
        return cell(id, Col::NumberColumn).data(DetailTripsModel::CorrectedRole).toBool();
    }
    bool work(std::int32_t id) { return cell(id, Col::WorkColumn).data(Qt::CheckStateRole) == Qt::Checked; }

    std::string original;
    std::vector<Trip> originalTrips;
    CountingWaiter waiter;
    test::ScriptedPrompter prompts;
    TripCorrectionFlow flow{page, store, prompts, progress, [this] { return dataFile; }, &waiter};
};

// The box of one row: that line's type field changes and nothing else; the row shows Personal and
// its mark, whose tooltip says what the logger recorded. A second click brings the trip back to
// what the logger recorded, and the mark goes.
TEST_F(TripCorrectionFlowTest, WorkBoxTogglesOneTripInTheDataFileAndMarksItsRow)
{
    showTrips();
    clickWorkBox(2);

    EXPECT_EQ(test::readBytes(dataFile), fileWith({{2, {Personal, 1}}}));
    EXPECT_FALSE(work(2));
    EXPECT_TRUE(work(1));
    EXPECT_TRUE(marked(2));
    EXPECT_FALSE(marked(1));
    EXPECT_FALSE(marked(3));
    EXPECT_EQ(cell(2, Col::NumberColumn).data(Qt::ToolTipRole).toString(),
              QStringLiteral("The logger recorded this trip as Work, car 1."));
    EXPECT_EQ(cell(2, Col::WorkColumn).data(Qt::ToolTipRole).toString(),
              QStringLiteral("The logger recorded this trip as Work, car 1.\nClick to mark this trip Work."));
    EXPECT_EQ(store.snapshot()[1].tripType, Personal);
    EXPECT_TRUE(std::filesystem::exists(tripMarksPath(dataFile)));
    EXPECT_TRUE(flow.canUndo());

    clickWorkBox(2);
    EXPECT_EQ(test::readBytes(dataFile), original);
    EXPECT_TRUE(work(2));
    EXPECT_FALSE(marked(2));
    EXPECT_EQ(cell(2, Col::WorkColumn).data(Qt::ToolTipRole).toString(),
              QStringLiteral("Click to mark this trip Personal."));

    // A double click on the box is one click on it, and opens no comment.
    const QSignalSpy comments(&page, &DetailTripsPage::commentRequested);
    clickWorkBox(2, true);
    EXPECT_EQ(test::readBytes(dataFile), fileWith({{2, {Personal, 1}}}));
    EXPECT_EQ(comments.count(), 0);
    EXPECT_TRUE(prompts.calls().empty());
}

// Commands on a selected row act on every selected row, and leave the selection as it was: the
// menu's "Car" gives the selected trips that car, the Work box of a selected row marks them all.
// The trip not selected keeps its line.
TEST_F(TripCorrectionFlowTest, SelectedRowsAreCorrectedTogether)
{
    showTrips();
    select({1, 3});
    QMenu* menu = page.contextMenuFor(rowOf(3));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().at(0)->text(), QStringLiteral("Mark as &Personal\tCtrl+M"));
    QAction* cars = menuEntry(*menu, QStringLiteral("&Car"));
    ASSERT_NE(cars, nullptr);
    QStringList carNames;
    for (const QAction* car : cars->menu()->actions())
        carNames << car->text() + (car->isChecked() ? QStringLiteral(" (ticked)") : QString());
    EXPECT_EQ(carNames, (QStringList{QStringLiteral("1. FORD Focus (ticked)"), QStringLiteral("2. VOLVO")}));
    menuEntry(*cars->menu(), QStringLiteral("2. VOLVO"))->trigger();

    EXPECT_EQ(test::readBytes(dataFile), fileWith({{1, {Work, 2}}, {3, {Work, 2}}}));
    EXPECT_EQ(cell(1, Col::CarIdColumn).data().toString(), QStringLiteral("2"));
    EXPECT_EQ(cell(2, Col::CarIdColumn).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(cell(3, Col::CarIdColumn).data().toString(), QStringLiteral("2"));
    EXPECT_TRUE(marked(1) && marked(3) && !marked(2));

    clickWorkBox(1);
    EXPECT_EQ(test::readBytes(dataFile), fileWith({{1, {Personal, 2}}, {3, {Personal, 2}}}));
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), 2);
    EXPECT_TRUE(work(2));
    EXPECT_TRUE(prompts.calls().empty());
}

// A right click opens the menu of the row under the mouse, which becomes the selection when it was
// not among it; the menu key opens that of the current row, for the selection it is among.
TEST_F(TripCorrectionFlowTest, ContextMenuOfTheRowUnderTheMouseOrOfTheCurrentRow)
{
    showTrips(Personal);
    const auto shownMenu = [this]() -> QString {
        auto* menu = page.findChild<QMenu*>(QStringLiteral("tripsContextMenu"));
        if (menu == nullptr || !menu->isVisible())
            return QStringLiteral("no menu");
        const QString text = menu->actions().at(0)->text();
        menu->close();
        return text;
    };
    table().setCurrentIndex(cell(3, Col::NumberColumn));
    select({1, 3});

    const QPoint onTrip2 = table().visualRect(cell(2, Col::CarIdColumn)).center();
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, onTrip2, table().viewport()->mapToGlobal(onTrip2));
    QApplication::sendEvent(table().viewport(), &mouse);
    EXPECT_EQ(shownMenu(), QStringLiteral("Mark as &Work\tCtrl+M"));
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(table().selectionModel()->isRowSelected(rowOf(2), {}));

    table().setCurrentIndex(cell(3, Col::NumberColumn));
    select({1, 3});
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(5, 5), table().mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&table(), &key);
    EXPECT_EQ(shownMenu(), QStringLiteral("Mark as &Personal\tCtrl+M"));
    EXPECT_EQ(table().selectionModel()->selectedRows().size(), 2);
}

// Undo takes the corrections back, the last first, until the file is as the logger wrote it; Edit >
// Undo is offered only while there is one to take back.
TEST_F(TripCorrectionFlowTest, UndoRestoresTheLinesTheLastCorrectionFirst)
{
    showTrips();
    QSignalSpy offered(&flow, &TripCorrectionFlow::undoAvailable);
    QSignalSpy outcomes(&flow, &TripCorrectionFlow::outcome);
    select({2});
    table().setCurrentIndex(cell(2, Col::NumberColumn));
    table().setFocus();
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    QTest::keyClick(&table(), Qt::Key_M, Qt::ControlModifier);
    ASSERT_EQ(test::readBytes(dataFile), fileWith({{2, {Personal, 1}}}));
    flow.setCarOfRecords({0, 1, 2}, 2);
    ASSERT_EQ(test::readBytes(dataFile), fileWith({{1, {Work, 2}}, {2, {Personal, 2}}, {3, {Work, 2}}}));

    flow.undo();
    EXPECT_EQ(test::readBytes(dataFile), fileWith({{2, {Personal, 1}}}));
    EXPECT_EQ(cell(1, Col::CarIdColumn).data().toString(), QStringLiteral("1"));
    EXPECT_TRUE(marked(2) && !marked(1));
    EXPECT_TRUE(flow.canUndo());
    flow.undo();
    EXPECT_EQ(test::readBytes(dataFile), original);
    EXPECT_TRUE(work(2));
    EXPECT_FALSE(marked(2));
    EXPECT_FALSE(flow.canUndo());
    std::vector<bool> states;
    for (const QList<QVariant>& signal : offered)
        states.push_back(signal.at(0).toBool());
    EXPECT_EQ(states, (std::vector<bool>{true, true, true, false}));
    QStringList lines;
    for (const QList<QVariant>& signal : outcomes)
        lines << signal.at(0).toString();
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("1 trip marked Personal."), QStringLiteral("3 trips given car 2."),
                           QStringLiteral("Undone: 3 trips are as they were."),
                           QStringLiteral("Undone: 1 trip is as it was.")}));
}

// Another Kilvar program holds the data file: the correction waits for it, then says so and changes
// nothing, neither the file nor the grid, and leaves nothing to undo. A second correction asked for
// meanwhile is refused.
TEST_F(TripCorrectionFlowTest, FileHeldByAnotherProgramWaitsThenSaysSoAndChangesNothing)
{
    showTrips();
    const DataFileLock other = DataFileLock::acquire(dataFile, DataFileLock::Missing::fail);
    ASSERT_TRUE(other.held());
    waiter.whileWaiting = [this] { flow.setCarOfRecords({0}, 2); };
    clickWorkBox(2);

    ASSERT_EQ(prompts.calls().size(), 2u);
    EXPECT_EQ(prompts.calls()[0].kind, Kind::Information);
    EXPECT_EQ(
        prompts.calls()[0].text,
        QStringLiteral("The last correction is still waiting for the data file. Please try again when it "
                       "has finished."));
    EXPECT_EQ(prompts.calls()[1].kind, Kind::Warning);
    EXPECT_EQ(prompts.calls()[1].text,
              QStringLiteral("The data file %1 is in use by another Kilvar program. Nothing was changed; try "
                             "again when that program has finished.")
                  .arg(QString::fromStdString(dataFile.string())));
    EXPECT_GE(waiter.waited, DataFileLock::patience);
    EXPECT_EQ(test::readBytes(dataFile), original);
    EXPECT_TRUE(work(2));
    EXPECT_FALSE(marked(2));
    EXPECT_FALSE(flow.canUndo());
    EXPECT_FALSE(std::filesystem::exists(tripMarksPath(dataFile)));
}

// While a task runs behind the progress window (a download, an address refresh) a correction, and
// an undo, are refused with a message.
TEST_F(TripCorrectionFlowTest, RefusedWhileATaskRuns)
{
    showTrips();
    flow.markRecords({0}, false);
    const std::string corrected = test::readBytes(dataFile);
    progress.showModal([this] {
        flow.markRecords({1}, false);
        flow.undo();
        progress.endTask();
    });
    const QString refused = QStringLiteral(
        "Trips cannot be corrected while a download or an address refresh runs. Please try again when it "
        "has finished.");
    EXPECT_EQ(prompts.texts(Kind::Information), (QStringList{refused, refused}));
    EXPECT_EQ(test::readBytes(dataFile), corrected);
    EXPECT_TRUE(flow.canUndo());
}

// A private trip whose places the logger did not keep can be marked Work: it counts as work and
// still shows no addresses and no map.
TEST_F(TripCorrectionFlowTest, PrivateTripMarkedWorkStaysWithoutPlaces)
{
    showTrips(PersonalHidden);
    clickWorkBox(2);

    EXPECT_EQ(test::readBytes(dataFile), fileWith({{2, {Work, 1}}}));
    EXPECT_TRUE(work(2));
    EXPECT_TRUE(store.snapshot()[1].isWork());
    EXPECT_EQ(cell(2, Col::StartAddressColumn).data().toString(), DetailTripsModel::privateText());
    EXPECT_TRUE(model().isPrivate(rowOf(2)));
    EXPECT_TRUE(model().mapLinkAt(rowOf(2)).isEmpty());
    EXPECT_EQ(cell(2, Col::NumberColumn).data(Qt::ToolTipRole).toString(),
              QStringLiteral("The logger recorded this trip as Personal with its places withheld, car 1."));
}

}  // namespace
}  // namespace kilvar

// The trips grid as the window shows it: columns that fit the width at any font, rows as high as
// their lines and their comment, the keyboard, the map area where there is no map, and the
// split between grid and map.
#include "views/ui/DetailTripsPage.h"

#include "common/ui/ReadableColour.h"
#include "tests/viewsui/TripsPageFixture.h"
#include "views/TripComment.h"
#include "views/ui/DetailTripsDelegate.h"
#include "views/ui/MapArea.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace kilvar {
namespace {

using Col = DetailTripsModel::Column;

class DetailTripsPageTest : public test::TripsPage {
protected:
    void fill(std::int32_t trips)
    {
        for (std::int32_t id = 1; id <= trips; ++id) {
            Trip trip = test::numberedTrip(id);
            trip.startAddress = "1372 Lakeshore Boulevard/ San José/ CA 95113/ USA";
            trip.endAddress = "5755 Market Street/ Montréal/ QC H2X 1Y4/ Canada";
            store.append(trip);
        }
        showTrips();
    }

    void showTrips() { model().setGrid(fillGrid(store.snapshot(), TripFilter{}, "http://maps.test")); }

    QTableView& table() { return pageWidget<QTableView>("DetailTripMapTable"); }

    void showAt(int width, int height)
    {
        page.resize(width, height);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        QCoreApplication::processEvents();
    }

    // Whether the text fits the column's width on the lines a row has.
    bool fitsColumn(const QString& text, int column)
    {
        const QFontMetrics metrics(table().font());
        const int room = table().horizontalHeader()->sectionSize(column) - 4 * DetailTripsDelegate::padding;
        if (page.textLines() == 1)
            return metrics.horizontalAdvance(text) <= room;
        const qsizetype space = text.indexOf(QLatin1Char(' '), text.indexOf(QLatin1Char('/')));
        return metrics.horizontalAdvance(text.left(space)) <= room &&
               metrics.horizontalAdvance(text.mid(space + 1)) <= room;
    }
};

// The side panel open or not, at the usual font and at a large one: the date-times are whole, and
// no column scrolls out of view unless the addresses would be narrower than a few words (a large
// font with the side panel open).
TEST_F(DetailTripsPageTest, ColumnsFitTheWidthAndShowWholeDateTimesAtAnyFont)
{
    model().setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    fill(12);
    const struct {
        int width;
        qreal points;
        bool fits;
    } cases[] = {{1110, 9, true}, {800, 9, true}, {1110, 12, true}, {800, 12, false}, {1900, 12, true}};
    for (const auto& [width, points, fits] : cases) {
        QFont font = page.font();
        font.setPointSizeF(points);
        page.setFont(font);
        showAt(width, 600);
        const std::string where = std::to_string(width) + " wide at " + std::to_string(points) + " pt";
        if (fits) {
            EXPECT_EQ(table().horizontalScrollBar()->maximum(), 0) << where;
            EXPECT_LE(table().horizontalHeader()->length(), table().viewport()->width()) << where;
        }
        const int narrowest =
            DetailTripsPage::narrowestAddressCharacters * QFontMetrics(font).averageCharWidth();
        EXPECT_GE(table().columnWidth(Col::StartAddressColumn), narrowest) << where;
        for (int row = 0; row < model().rowCount(); ++row)
            for (const int column : {Col::StartTimeColumn, Col::EndTimeColumn}) {
                const QString text = model().index(row, column).data().toString();
                EXPECT_TRUE(fitsColumn(text, column)) << where << ": " << text.toStdString();
            }
        const QRect cell = table().visualRect(model().index(0, Col::MapLinkColumn));
        EXPECT_TRUE(cell.contains(DetailTripsDelegate::mapItButtonRect(cell, table().font()))) << where;
        // Rows are as high as their lines, whatever the font.
        EXPECT_EQ(table().rowHeight(0),
                  DetailTripsDelegate::rowHeight(table().font(), page.textLines(), false))
            << where;
    }
}

// The widths do not move when rows come and go, or when the grid is refilled.
TEST_F(DetailTripsPageTest, WidthsStayAsRowsComeAndGo)
{
    fill(2);
    showAt(1110, 600);
    const int address = table().columnWidth(Col::StartAddressColumn);
    fill(60);
    QCoreApplication::processEvents();
    EXPECT_EQ(table().columnWidth(Col::StartAddressColumn), address);
    model().clear();
    QCoreApplication::processEvents();
    EXPECT_EQ(table().columnWidth(Col::StartAddressColumn), address);
}

TEST_F(DetailTripsPageTest, TabLeavesTheGridAndEnterAsksForTheRowsComment)
{
    fill(3);
    showAt(1110, 600);
    page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    table().setFocus();
    table().setCurrentIndex(model().index(1, Col::CarIdColumn));
    QSignalSpy asked(&page, &DetailTripsPage::commentRequested);

    QTest::keyClick(&table(), Qt::Key_Return);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0][0].value<std::size_t>(), model().recordAt(1));
    QTest::keyClick(&table(), Qt::Key_Enter);
    EXPECT_EQ(asked.size(), 2);

    QTest::keyClick(&table(), Qt::Key_Tab);
    EXPECT_FALSE(table().hasFocus());
    EXPECT_EQ(table().currentIndex().row(), 1) << "Tab does not walk the cells";
}

// A comment gives its row the preview line at once, without a refill; taking it away takes the
// line away again.
TEST_F(DetailTripsPageTest, ACommentChangesItsRowsHeightAtOnce)
{
    fill(3);
    showAt(1110, 600);
    const int plain = table().rowHeight(0);
    const std::size_t record = model().recordAt(1);

    ASSERT_TRUE(giveTripComment(store, model().grid().rows[record].id, "client, then depot"));
    model().showComment(record);
    EXPECT_EQ(table().rowHeight(1), DetailTripsDelegate::rowHeight(table().font(), page.textLines(), true));
    EXPECT_GT(table().rowHeight(1), plain);
    EXPECT_EQ(table().rowHeight(0), plain);

    ASSERT_TRUE(giveTripComment(store, model().grid().rows[record].id, ""));
    model().showComment(record);
    EXPECT_EQ(table().rowHeight(1), plain);
}

// A private trip and a trip of a single point have no map: Map It says why in the map area, and
// the browser engine is not started for them.
TEST_F(DetailTripsPageTest, MapItSaysWhyATripHasNoMap)
{
    store.append(test::numberedTrip(1, PersonalHidden));
    Trip single = test::numberedTrip(2);
    single.coordinates.resize(1);
    store.append(single);
    showTrips();
    showAt(1110, 600);
    const auto clickMapIt = [this](std::int32_t id) {
        const int row = model().displayRowOf(static_cast<std::size_t>(id - 1));
        const QRect cell = table().visualRect(model().index(row, Col::MapLinkColumn));
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {},
                          DetailTripsDelegate::mapItButtonRect(cell, table().font()).center());
    };
    MapArea& map = page.mapArea();

    clickMapIt(1);
    EXPECT_TRUE(map.noticeShown());
    EXPECT_EQ(map.noticeText(),
              QStringLiteral("Trip 1 is private: the logger withheld its places, so it has no map."));
    EXPECT_EQ(model().index(model().displayRowOf(0), Col::MapLinkColumn).data(Qt::ToolTipRole).toString(),
              DetailTripsModel::noMapText());

    clickMapIt(2);
    EXPECT_EQ(map.noticeText(),
              QStringLiteral("Trip 2 has fewer than two points: there is no route to show on a map."));
    EXPECT_EQ(test::widgetNamed<QLabel>(map, "MapNoticePlaces").text(),
              QStringLiteral("Start: 12.000000, -100.500000\nEnd: 12.000000, -100.500000"));
    EXPECT_EQ(map.webView_, nullptr);
    EXPECT_FALSE(map.mapRequested());
}

// Heights restored before the page was ever shown are what is saved again: the splitter has no
// heights of its own before it is laid out. Heights that leave the grid or the map too small are
// not taken.
TEST_F(DetailTripsPageTest, SplitterKeepsRestoredHeightsUntilShownAndRefusesTooSmallOnes)
{
    page.restoreSplitSizes({13, 13});
    EXPECT_TRUE(page.splitSizes().empty());
    page.restoreSplitSizes({40, 400});
    EXPECT_TRUE(page.splitSizes().empty());
    page.restoreSplitSizes({420, 180});
    EXPECT_EQ(page.splitSizes(), (std::vector<int>{420, 180}));

    showAt(1110, 700);
    const std::vector<int> shown = page.splitSizes();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_GT(shown[0], shown[1]) << "the proportion restored is kept";
    EXPECT_GE(shown[1], page.mapArea().minimumSizeHint().height());
}

// The comment's preview colour is the palette's link colour where it reads on the grid's base,
// and a lighter one where a dark palette leaves it too dark.
TEST_F(DetailTripsPageTest, CommentPreviewReadsOnLightAndDarkPalettes)
{
    const struct {
        QColor base;
        QColor text;
        QColor link;
    } palettes[] = {
        {Qt::white, Qt::black, QColor(0x1f, 0x5f, 0xa8)},
        {QColor(0x23, 0x26, 0x29), QColor(0xef, 0xf0, 0xf1), QColor(0x1f, 0x5f, 0xa8)},
        {QColor(0x31, 0x36, 0x3b), QColor(0xef, 0xf0, 0xf1), QColor(0x00, 0x00, 0xff)},
    };
    for (const auto& [base, text, link] : palettes) {
        QPalette palette;
        palette.setColor(QPalette::Base, base);
        palette.setColor(QPalette::Text, text);
        palette.setColor(QPalette::Link, link);
        const QColor preview = DetailTripsDelegate::previewColour(palette);
        EXPECT_GE(contrastRatio(preview, base), 4.5) << base.name().toStdString();
        if (contrastRatio(link, base) >= 4.5) {
            EXPECT_EQ(preview, link) << "a colour that reads stays as it is";
        }
    }
}

}  // namespace
}  // namespace kilvar

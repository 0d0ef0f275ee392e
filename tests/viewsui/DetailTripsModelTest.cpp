/*
 * Checks DetailTripsModel over a DownloadManager store: the default order with the highest trip
 * number on top, sorting through header clicks, cell texts and custom roles, and how each display
 * row leads to a store record and its map link. Grids are built with fillRun from the same trips
 * the store holds, so grid records and store positions match and the expected links can be rebuilt
 * with buildMapLink. The DisplayTexts cases pin the locale date-time texts the cells rely on.
 */
#include "views/ui/DetailTripsModel.h"

#include "common/ui/DisplayTexts.h"
#include "sync/DownloadManager.h"
#include "tests/viewsui/TripsPageFixture.h"
#include "views/MapLinks.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace kilvar {
namespace {

using test::at;
using test::numberedTrip;
using test::widgetNamed;
using Col = DetailTripsModel::Column;

// Even numbers become work trips and odd ones personal; the grid is built with no store behind it.
DetailTripsGrid gridOf(const std::vector<std::int32_t>& ids)
{
    std::vector<Trip> trips;
    for (const std::int32_t id : ids)
        trips.push_back(numberedTrip(id, id % 2 == 0 ? Work : Personal));
    return fillRun(trips, 12, "http://maps.test");
}

// The trips of these numbers in the store, and the model showing them with their map links.
void showTrips(DetailTripsModel& model, DownloadManager& store, const std::vector<std::int32_t>& ids)
{
    for (const std::int32_t id : ids)
        store.append(numberedTrip(id, id % 2 == 0 ? Work : Personal));
    model.setTripStore(&store);
    // Filling from the store's snapshot keeps grid record i equal to store position i, which
    // linkOfStoredTrip relies on.
    model.setGrid(fillRun(store.snapshot(), 12, "http://maps.test"));
}

std::string linkOfStoredTrip(const DownloadManager& store, std::size_t index)
{
    // The expected link is built from the stored coordinates with the same base address the grid
    // was given.
    return buildMapLink(store.fetch(index)->coordinates, "http://maps.test");
}

std::vector<QString> column(const QAbstractItemModel& model, int col)
{
    std::vector<QString> texts;
    // The display texts of one column, top row first.
    for (int row = 0; row < model.rowCount(); ++row)
        texts.push_back(model.index(row, col).data().toString());
    return texts;
}

TEST(DetailTripsModel, HighestNumberOnTopAndOnlyNoSwitchesTheOrder)
{
    DetailTripsPage page;
    page.resize(1000, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    DetailTripsModel& model = page.model();
    model.setGrid(gridOf({1, 2, 3, 4}));
    using Texts = std::vector<QString>;
    // Numbers come in descending order by default: trips 1 to 4 show as 4, 3, 2, 1.
    EXPECT_EQ(column(model, Col::NumberColumn), (Texts{"4", "3", "2", "1"}));

    QHeaderView* header = widgetNamed<QTableView>(page, "DetailTripMapTable").horizontalHeader();
    const auto clickHeader = [header](int section) {
        // Clicks the middle of the header section, where a user would click.
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickHeader(Col::NumberColumn);
    EXPECT_EQ(column(model, Col::NumberColumn), (Texts{"1", "2", "3", "4"}));
    // A click on another column leaves the rows and the sort indicator on the number column.
    clickHeader(Col::CarIdColumn);
    EXPECT_EQ(column(model, Col::NumberColumn), (Texts{"1", "2", "3", "4"}));
    EXPECT_EQ(header->sortIndicatorSection(), Col::NumberColumn);
    clickHeader(Col::NumberColumn);
    EXPECT_EQ(column(model, Col::NumberColumn), (Texts{"4", "3", "2", "1"}));
}

TEST(DetailTripsModel, MapLinkOfADisplayRowFollowsTheSort)
{
    DetailTripsModel model;
    DownloadManager store;
    showTrips(model, store, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // With ten trips shown highest first, display row 0 is trip 10 at store position 9, and row 9
    // is position 0.
    EXPECT_EQ(model.mapLinkAt(0).toStdString(), linkOfStoredTrip(store, 9));
    EXPECT_EQ(model.mapLinkAt(9).toStdString(), linkOfStoredTrip(store, 0));
    EXPECT_EQ(model.index(9, 0).data(DetailTripsModel::MapLinkRole).toString().toStdString(),
              linkOfStoredTrip(store, 0));
    model.sort(Col::NumberColumn, Qt::AscendingOrder);
    EXPECT_EQ(model.mapLinkAt(0).toStdString(), linkOfStoredTrip(store, 0));
    // A row past the end, or a model with no store, gives an empty link.
    EXPECT_EQ(model.mapLinkAt(10), QString());
    model.setTripStore(nullptr);
    EXPECT_EQ(model.mapLinkAt(0), QString());
}

// Records keep store order even when the numbers do not rise with it; the rows and their links
// must still belong together.
TEST(DetailTripsModel, NumbersOutOfStoreOrderStillSortAndKeepTheirLinks)
{
    DetailTripsModel model;
    DownloadManager store;
    showTrips(model, store, {30, 10, 20});
    using Texts = std::vector<QString>;
    EXPECT_EQ(column(model, Col::NumberColumn), (Texts{"30", "20", "10"}));
    for (int row = 0; row < 3; ++row) {
        // RecordRole gives the store position behind each row; the row's link and number must both
        // come from that record, even though 30, 10, 20 do not rise with store order.
        const auto record = model.index(row, 0).data(DetailTripsModel::RecordRole).toULongLong();
        EXPECT_EQ(model.mapLinkAt(row).toStdString(), linkOfStoredTrip(store, record));
        EXPECT_EQ(model.index(row, 0).data().toString(), QString::number(model.grid().rows[record].id));
    }
}

TEST(DetailTripsModel, CellTexts)
{
    DetailTripsModel model;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    model.setLocale(english);
    std::vector<Trip> trips{numberedTrip(1, Work), numberedTrip(2, PersonalHidden)};
    trips[0].distance = 1234.56;
    trips[0].startTime = at(3, 4, 0);
    // 2.0 / 86400 adds two seconds to a time counted in days, so the end shows as 8:15:02 AM.
    trips[0].endTime = at(3, 4, 8, 15) + 2.0 / 86400;
    trips[0].comment = "site visit";
    DownloadManager store;
    for (const Trip& trip : trips)
        store.append(trip);
    model.setTripStore(&store);
    model.setGrid(fillRun(trips, 12, "http://maps.test"));
    const auto cell = [&model](int row, int col, int role = Qt::DisplayRole) {
        return model.index(row, col).data(role);
    };
    // Row 0 is trip 2 (highest number on top).
    EXPECT_EQ(cell(1, Col::MilesColumn).toString(), "1,234.6");
    // A start at midnight shows as the date alone, while the end keeps its time.
    EXPECT_EQ(cell(1, Col::StartTimeColumn).toString(), "3/4/2013");
    EXPECT_EQ(cell(1, Col::EndTimeColumn).toString(), "3/4/2013 8:15:02 AM");
    EXPECT_EQ(cell(1, Col::WorkColumn, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(cell(0, Col::WorkColumn, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    // With no address, trip 1's start shows the coordinates of its first point; the hidden trip
    // shows Private in both address columns and has no map link.
    EXPECT_EQ(cell(1, Col::StartAddressColumn).toString(), "11.000000, -100.500000");
    EXPECT_EQ(cell(0, Col::StartAddressColumn).toString(), "Private");
    EXPECT_EQ(cell(0, Col::EndAddressColumn).toString(), "Private");
    EXPECT_TRUE(cell(0, 0, DetailTripsModel::PrivateRole).toBool());
    EXPECT_FALSE(cell(1, 0, DetailTripsModel::PrivateRole).toBool());
    EXPECT_EQ(cell(0, 0, DetailTripsModel::MapLinkRole).toString(), "");
    EXPECT_EQ(cell(1, 0, DetailTripsModel::CommentRole).toString(), "site visit");
    EXPECT_EQ(model.headerData(Col::MilesColumn, Qt::Horizontal).toString(), "Personal");
    EXPECT_FALSE(model.flags(model.index(0, Col::StartAddressColumn)).testFlag(Qt::ItemIsEditable));
}

TEST(DetailTripsModel, FoundAddressRepaintsItsRow)
{
    DetailTripsModel model;
    DownloadManager store;
    showTrips(model, store, {1, 2, 3});
    // The refresh puts the address into the store, then tells the grid.
    Trip found = *store.fetch(0);
    // Only the store is changed here; the grid learns of it through showAddress.
    found.endAddress = "Harbour Road";
    store.replace(0, found);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.showAddress(0, AddressField::end);
    ASSERT_EQ(changed.size(), 1);
    const auto cell = changed[0][0].value<QModelIndex>();
    // Store position 0 is trip 1, which sits at display row 2 of three, and only that one cell is
    // reported as changed.
    EXPECT_EQ(cell.row(), 2);
    EXPECT_EQ(cell.column(), Col::EndAddressColumn);
    EXPECT_EQ(cell.data().toString(), "Harbour Road");
}

TEST(DisplayTexts, ShortDateWithTheYearInFourDigits)
{
    const std::pair<QLocale, const char*> cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "3/15/2013 8:05:00 AM"},
        {QLocale(QLocale::German, QLocale::Germany), "15.03.2013 08:05:00"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), "15/03/2013 08:05:00"},
    };
    const DateTime value = *encodeDateTime(2013, 3, 15, 8, 5);
    // Each locale writes the year in four digits and the time with seconds.
    for (const auto& [locale, text] : cases)
        EXPECT_EQ(dateTimeText(value, locale), text) << locale.name().toStdString();
}

// Every locale's short date gets a four-digit year, and the time its seconds without the zone.
TEST(DisplayTexts, UserFormatsHaveFourDigitYearsAndNoZone)
{
    const DateTime value = *encodeDateTime(2013, 3, 10, 20, 5, 9);
    struct Case {
        QLocale locale;
        const char* text;
    };
    for (const Case& c : {Case{QLocale(QLocale::English, QLocale::UnitedStates), "3/10/2013 8:05:09 PM"},
                          Case{QLocale(QLocale::German, QLocale::Germany), "10.03.2013 20:05:09"},
                          Case{QLocale(QLocale::English, QLocale::UnitedKingdom), "10/03/2013 20:05:09"}}) {
        EXPECT_EQ(dateTimeText(value, c.locale), QString::fromUtf8(c.text)) << c.locale.name().toStdString();
        EXPECT_TRUE(shortDateFormat(c.locale).contains(QLatin1String("yyyy")));
    }
    // Across every locale Qt knows, the user's date format keeps the year 2013 whole and the time
    // format carries no time zone part.
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const LocalDateTimeFormat format = userDateTimeFormat(locale);
        const std::string date = formatLocalDate(value, format);
        EXPECT_NE(date.find("2013"), std::string::npos) << locale.name().toStdString() << ": " << date;
        EXPECT_EQ(withoutTimeZone(format.time), format.time) << locale.name().toStdString();
    }
}

}  // namespace
}  // namespace kilvar

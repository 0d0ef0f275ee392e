#include "views/ui/DetailTripsModel.h"

#include "common/ui/LocaleFormats.h"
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
using Col = DetailTripsModel::Column;

DetailTripsGrid gridOf(const std::vector<std::int32_t>& ids)
{
    std::vector<Trip> trips;
    for (const std::int32_t id : ids)
        trips.push_back(numberedTrip(id, id % 2 == 0 ? Work : Personal));
    return fillRun(trips, 12, "http://maps.test");
}

std::vector<QString> column(const QAbstractItemModel& model, int col)
{
    std::vector<QString> texts;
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
    EXPECT_EQ(column(model, Col::NumberColumn), (Texts{"4", "3", "2", "1"}));

    QHeaderView* header = page.tripsTable_->horizontalHeader();
    const auto clickHeader = [header](int section) {
        const int x = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickHeader(Col::NumberColumn);
    EXPECT_EQ(column(model, Col::NumberColumn), (Texts{"1", "2", "3", "4"}));
    clickHeader(Col::CarIdColumn);
    EXPECT_EQ(column(model, Col::NumberColumn), (Texts{"1", "2", "3", "4"}));
    EXPECT_EQ(header->sortIndicatorSection(), Col::NumberColumn);
    clickHeader(Col::NumberColumn);
    EXPECT_EQ(column(model, Col::NumberColumn), (Texts{"4", "3", "2", "1"}));
}

TEST(DetailTripsModel, MapLinkOfADisplayRowFollowsTheSort)
{
    DetailTripsModel model;
    std::vector<std::int32_t> ids;
    for (std::int32_t id = 1; id <= 10; ++id)
        ids.push_back(id);
    model.setGrid(gridOf(ids));
    const std::vector<std::string> links = model.grid().mapLinks;
    EXPECT_EQ(model.mapLinkAt(0).toStdString(), links[9]);
    EXPECT_EQ(model.mapLinkAt(9).toStdString(), links[0]);
    model.sort(Col::NumberColumn, Qt::AscendingOrder);
    EXPECT_EQ(model.mapLinkAt(0).toStdString(), links[0]);
    EXPECT_EQ(model.mapLinkAt(10), QString());
}

// Records keep store order even when the numbers do not rise with it; the rows and their links
// must still belong together.
TEST(DetailTripsModel, NumbersOutOfStoreOrderStillSortAndKeepTheirLinks)
{
    DetailTripsModel model;
    model.setGrid(gridOf({30, 10, 20}));
    using Texts = std::vector<QString>;
    EXPECT_EQ(column(model, Col::NumberColumn), (Texts{"30", "20", "10"}));
    for (int row = 0; row < 3; ++row) {
        const auto record = model.index(row, 0).data(DetailTripsModel::RecordRole).toULongLong();
        EXPECT_EQ(model.mapLinkAt(row).toStdString(), model.grid().mapLinks[record]);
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
    trips[0].endTime = at(3, 4, 8, 15) + 2.0 / 86400;
    trips[0].comment = "site visit";
    model.setGrid(fillRun(trips, 12, "http://maps.test"));
    const auto cell = [&model](int row, int col, int role = Qt::DisplayRole) {
        return model.index(row, col).data(role);
    };
    // Row 0 is trip 2 (highest number on top).
    EXPECT_EQ(cell(1, Col::MilesColumn).toString(), "1,234.6");
    EXPECT_EQ(cell(1, Col::StartTimeColumn).toString(), "3/4/2013");  // four-digit years in every locale
    EXPECT_EQ(cell(1, Col::EndTimeColumn).toString(), "3/4/2013 8:15:02 AM");
    EXPECT_EQ(cell(1, Col::WorkColumn, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    EXPECT_EQ(cell(0, Col::WorkColumn, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    EXPECT_EQ(cell(1, Col::StartAddressColumn).toString(), "11.000000, -100.500000");
    EXPECT_EQ(cell(0, Col::StartAddressColumn).toString(), "");
    EXPECT_EQ(cell(0, 0, DetailTripsModel::MapLinkRole).toString(), "");
    EXPECT_EQ(cell(1, 0, DetailTripsModel::CommentRole).toString(), "site visit");
    EXPECT_EQ(model.headerData(Col::MilesColumn, Qt::Horizontal).toString(), "Personal");
    EXPECT_FALSE(model.flags(model.index(0, Col::StartAddressColumn)).testFlag(Qt::ItemIsEditable));
}

TEST(DetailTripsModel, FoundAddressRepaintsItsRow)
{
    DetailTripsModel model;
    model.setGrid(gridOf({1, 2, 3}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.showAddress(0, AddressField::end, "Harbour Road");
    ASSERT_EQ(changed.size(), 1);
    const auto cell = changed[0][0].value<QModelIndex>();
    EXPECT_EQ(cell.row(), 2);
    EXPECT_EQ(cell.column(), Col::EndAddressColumn);
    EXPECT_EQ(cell.data().toString(), "Harbour Road");
}

TEST(LocaleFormats, LongTimeWithoutTheComputersZone)
{
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German),
                                  QLocale(QLocale::Japanese)}) {
        const QString format = longTimeFormatWithoutZone(locale);
        EXPECT_FALSE(format.contains(QLatin1Char('t'))) << format.toStdString();
        EXPECT_TRUE(format.contains(QLatin1String("ss"))) << format.toStdString();
    }
}

}  // namespace
}  // namespace kilvar

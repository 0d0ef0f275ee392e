/*
 * Checks that OdometerGrid shows a vector of CarEndMilesRow under three captions and lets only the
 * reading cell of a named car be edited. Edits go straight back into the vector the grid was built
 * on, and readings are typed in a digits-only line editor. The grid reads the same vector again on
 * showRows, so a row pushed afterwards appears without building a new grid.
 */
#include "reports/ui/OdometerGrid.h"

#include "device/ui/MainState.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QAbstractItemDelegate>
#include <QValidator>

#include <memory>
#include <utility>

#include <gtest/gtest.h>

namespace kilvar {
namespace {

class OdometerGridTest : public ::testing::Test {
protected:
    // The third, default-constructed row has no car name, so its reading cell stays read-only.
    std::vector<CarEndMilesRow> rows{{"1. FORD", "", "Mile"}, {"2. SKODA", "5400", "Km"}, {}};
    // Declared after rows so the grid is built from the filled vector, since members initialise in
    // declaration order.
    OdometerGrid grid{rows};
};

TEST_F(OdometerGridTest, ShowsTheKeptRowsUnderTheirCaptions)
{
    EXPECT_EQ(grid.objectName(), QStringLiteral("cxGridReportCarEndMilesTable"));
    const QStringList captions{QStringLiteral("Car Id"), QStringLiteral("ODM *"), QStringLiteral("Type")};
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ(grid.horizontalHeaderItem(column)->text(), captions[column]);
    ASSERT_EQ(grid.rowCount(), 3);
    EXPECT_EQ(grid.item(1, 0)->text(), QStringLiteral("2. SKODA"));
    EXPECT_EQ(grid.item(1, 1)->text(), QStringLiteral("5400"));
    EXPECT_EQ(grid.item(1, 2)->text(), QStringLiteral("Km"));
    // Only the reading of a car is typed.
    EXPECT_FALSE(grid.item(0, 0)->flags() & Qt::ItemIsEditable);
    EXPECT_TRUE(grid.item(0, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(grid.item(2, 1)->flags() & Qt::ItemIsEditable);

    // Pushed into the same vector the grid holds; nothing changes on screen until showRows.
    rows.push_back({"3. FIAT", "", "Mile"});
    grid.showRows();
    ASSERT_EQ(grid.rowCount(), 4);
    EXPECT_EQ(grid.item(3, 0)->text(), QStringLiteral("3. FIAT"));
}

TEST_F(OdometerGridTest, TypedReadingIsKeptAndTakesDigitsOnly)
{
    grid.item(0, 1)->setText(QStringLiteral("1300"));
    EXPECT_EQ(rows[0].endMiles, "1300");
    // Clearing the cell stores an empty reading, not a zero.
    grid.item(1, 1)->setText(QString());
    EXPECT_EQ(rows[1].endMiles, "");

    QStyleOptionViewItem option;
    std::unique_ptr<QWidget> editor(
        grid.itemDelegateForColumn(1)->createEditor(grid.viewport(), option, grid.model()->index(0, 1)));
    auto* line = qobject_cast<QLineEdit*>(editor.get());
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->validator(), nullptr);
    // An empty text is acceptable, so a reading can be cleared, while letters and a minus sign are
    // refused.
    for (const auto& [text, accepted] : {std::pair{"48210", true}, {"", true}, {"13a00", false}, {"-5", false}}) {
        QString typed = QString::fromLatin1(text);
        int position = 0;
        EXPECT_EQ(line->validator()->validate(typed, position) == QValidator::Acceptable, accepted) << text;
    }
}

}  // namespace
}  // namespace kilvar

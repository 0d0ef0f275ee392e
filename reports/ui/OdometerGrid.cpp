/*
 * Shows a vector of odometer rows as a three-column table and writes each typed end reading
 * straight back into that vector, which is held by reference and owned elsewhere.
 * writeOdometerGridRows rebuilds the rows from a car list, and showRows refills every table item
 * from the vector. The itemChanged signal is wired to takeReading, which copies an edited
 * reading's text into the matching row. The showing_ flag is raised while showRows fills the
 * table, so items it sets are not taken as user edits. The reading column's editor accepts digits
 * only, up to odometerReadingDigits of them.
 */
#include "reports/ui/OdometerGrid.h"

#include "device/CarList.h"
#include "device/ui/MainState.h"
#include "reports/SummaryReport.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace kilvar {

namespace {

// "ODM *" takes a whole reading or nothing.
class ReadingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the base delegate make its usual editor and, when that editor is a line edit, gives it
    // a validator owned by the line. The pattern [0-9]{0,N} accepts an empty reading but refuses
    // any non-digit, and any entry longer than odometerReadingDigits digits.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(odometerReadingDigits)), line));
        return editor;
    }
};

// Makes an item that is enabled but neither selectable nor editable, for the car and unit columns.
QTableWidgetItem* fixedItem(const std::string& text)
{
    auto* item = new QTableWidgetItem(QString::fromStdString(text));
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

}  // namespace

OdometerGrid::OdometerGrid(std::vector<CarEndMilesRow>& rows, QWidget* parent)
    : QTableWidget(0, 3, parent), rows_(rows)
{
    setObjectName(QStringLiteral("cxGridReportCarEndMilesTable"));
    setHorizontalHeaderLabels({QStringLiteral("Car Id"), QStringLiteral("ODM *"), QStringLiteral("Type")});
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(CarId, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(EndReading, QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(Type, QHeaderView::ResizeToContents);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Any trigger opens an editor, but only reading items carry ItemIsEditable, so the other
    // columns stay read-only.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setItemDelegateForColumn(EndReading, new ReadingDelegate(this));
    // Five rows in view; the rest scroll.
    setMinimumHeight(horizontalHeader()->sizeHint().height() + 5 * verticalHeader()->defaultSectionSize() +
                     2 * frameWidth());
    connect(this, &QTableWidget::itemChanged, this, &OdometerGrid::takeReading);
    showRows();
}

void OdometerGrid::writeOdometerGridRows(const std::vector<Car>& cars)
{
    // Each rebuild starts from reportCarRows blank rows and drops every earlier reading. If
    // reportCarRows is 15, twenty cars grow the vector to 20 rows. With three cars it stays at 15,
    // and rows 3 to 14 have no car.
    rows_.assign(reportCarRows, CarEndMilesRow{});
    if (rows_.size() < cars.size())
        rows_.resize(cars.size());
    for (std::size_t i = 0; i < cars.size(); ++i) {
        rows_[i].car = carEntryText(cars[i]);
        rows_[i].unit = carUnitText(cars[i]);
    }
    showRows();
}

void OdometerGrid::showRows()
{
    // Stays raised for the whole refill, so takeReading ignores any itemChanged that setItem
    // raises while items are replaced.
    showing_ = true;
    // The row count follows rows_, growing or shrinking to match, and each setItem replaces that
    // cell's old item.
    setRowCount(static_cast<int>(rows_.size()));
    for (int row = 0; row < rowCount(); ++row) {
        const CarEndMilesRow& kept = rows_[static_cast<std::size_t>(row)];
        setItem(row, CarId, fixedItem(kept.car));
        auto* reading = new QTableWidgetItem(QString::fromStdString(kept.endMiles));
        // Only a row with a car takes a reading.
        reading->setFlags(kept.car.empty() ? Qt::ItemIsEnabled
                                           : Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
        setItem(row, EndReading, reading);
        setItem(row, Type, fixedItem(kept.unit));
    }
    showing_ = false;
}

void OdometerGrid::takeReading(QTableWidgetItem* item)
{
    if (showing_ || item->column() != EndReading)
        return;
    // Rows outside the kept vector are ignored rather than indexed.
    const auto row = static_cast<std::size_t>(item->row());
    if (row < rows_.size())
        rows_[row].endMiles = item->text().toStdString();
}

}  // namespace kilvar

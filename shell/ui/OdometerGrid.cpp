/*
 * A table view that shows and edits a vector of car end-reading rows owned by its caller. The
 * model holds that vector by reference, so edits in the grid land in it directly. Only the
 * end-reading column is editable, and its editor accepts digits only. writeOdometerGridRows
 * rebuilds the rows from a car list. refresh makes the view re-read the vector after other code
 * has changed it.
 */
#include "shell/ui/OdometerGrid.h"

#include "device/CarList.h"
#include "device/ui/MainState.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace kilvar {

class OdometerGridModel : public QAbstractTableModel {
public:
    OdometerGridModel(std::vector<CarEndMilesRow>& rows, QObject* parent)
        : QAbstractTableModel(parent), rows_(rows)
    {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // A flat table: items have no children.
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 3; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Display and edit roles return the same text, so an editor opens holding the current
        // value.
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        const CarEndMilesRow& row = rows_[static_cast<std::size_t>(index.row())];
        switch (index.column()) {
        case OdometerGrid::CarId:
            return QString::fromStdString(row.car);
        case OdometerGrid::EndReading:
            return QString::fromStdString(row.endMiles);
        // Column 2, "Type", falls here.
        default:
            return QString::fromStdString(row.unit);
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Edits to any other column are refused. A value such as " 1200 " is stored as "1200". An
        // empty string can be stored too.
        if (role != Qt::EditRole || index.column() != OdometerGrid::EndReading)
            return false;
        rows_[static_cast<std::size_t>(index.row())].endMiles = value.toString().trimmed().toStdString();
        emit dataChanged(index, index);
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return index.column() == OdometerGrid::EndReading ? flags | Qt::ItemIsEditable : flags;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return {};
        // Indexed by section. columnCount keeps sections within 0 to 2.
        static const char* const captions[] = {"Car Id", "ODM *", "Type"};
        return QString::fromLatin1(captions[section]);
    }

    void reset()
    {
        // An empty reset makes the views drop what they cached and read rows_ again.
        beginResetModel();
        endResetModel();
    }

    void writeRows(const std::vector<Car>& cars)
    {
        beginResetModel();
        // Clears every earlier row and end reading, leaving at least reportCarRows blank rows. A
        // longer car list grows the vector to match; with fewer cars, the rows past the last car
        // stay blank.
        rows_.assign(reportCarRows, CarEndMilesRow{});
        if (rows_.size() < cars.size())
            rows_.resize(cars.size());
        for (std::size_t i = 0; i < cars.size(); ++i) {
            rows_[i].car = carEntryText(cars[i]);
            rows_[i].unit = carUnitText(cars[i]);
        }
        endResetModel();
    }

private:
    // Not owned: the vector must outlive the model.
    std::vector<CarEndMilesRow>& rows_;
};

namespace {

// End readings are whole numbers.
class EndReadingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), edit));
        return edit;
    }
};

}  // namespace

OdometerGrid::OdometerGrid(std::vector<CarEndMilesRow>& rows, QWidget* parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("cxGridReportCarEndMilesTable"));
    model_ = new OdometerGridModel(rows, this);
    setModel(model_);
    setItemDelegateForColumn(EndReading, new EndReadingDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    horizontalHeader()->setSectionResizeMode(CarId, QHeaderView::Stretch);
    horizontalHeader()->setSectionResizeMode(EndReading, QHeaderView::Interactive);
    horizontalHeader()->setSectionResizeMode(Type, QHeaderView::ResizeToContents);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Any trigger opens the editor, including typing into a selected cell.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
}

void OdometerGrid::writeOdometerGridRows(const std::vector<Car>& cars)
{
    model_->writeRows(cars);
}

void OdometerGrid::refresh()
{
    model_->reset();
}

}  // namespace kilvar

#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace kilvar {

// The editors of the settings tables: a time with hours and minutes on a 12-hour clock, a date with
// a drop-down calendar, or a line of text no longer than the model's maximumLengthRole. Enter
// stores the cell and moves on to the next one.
class TableCellDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    // A text cell's longest value, as an int under this role of the model.
    static constexpr int maximumLengthRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

    // Stores the value of an editor still open and closes it.
    void postPendingEdit();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    mutable QPointer<QWidget> openEditor_;
};

}  // namespace kilvar

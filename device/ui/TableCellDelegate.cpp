/*
 * Picks a cell editor from the type of the model's EditRole value: a time edit, a date edit with a
 * calendar, or the default editor with an optional length limit. The delegate remembers the editor
 * it created last. Through that, postPendingEdit can commit an edit in progress, for example
 * before a save, and Enter commits a cell and moves to the next one.
 */
#include "device/ui/TableCellDelegate.h"

#include "common/ui/DisplayTexts.h"

#include <QDate>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTime>
#include <QTimeEdit>

namespace kilvar {

QWidget* TableCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    QWidget* editor = nullptr;
    const QVariant value = index.data(Qt::EditRole);
    if (value.typeId() == QMetaType::QTime) {
        auto* time = new QTimeEdit(parent);
        time->setDisplayFormat(QStringLiteral("h:mm AP"));
        editor = time;
    } else if (value.typeId() == QMetaType::QDate) {
        auto* date = new QDateEdit(parent);
        date->setCalendarPopup(true);
        date->setDisplayFormat(shortDateFormat());
        editor = date;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const QVariant length = index.data(maximumLengthRole);
            if (length.isValid())
                line->setMaxLength(length.toInt());
        }
    }
    // Held in a QPointer, so it becomes null once the view destroys the editor, and
    // postPendingEdit then does nothing.
    openEditor_ = editor;
    return editor;
}

void TableCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QVariant value = index.data(Qt::EditRole);
    if (auto* time = qobject_cast<QTimeEdit*>(editor))
        time->setTime(value.toTime());
    else if (auto* date = qobject_cast<QDateEdit*>(editor))
        date->setDate(value.toDate().isValid() ? value.toDate() : QDate::currentDate());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}

void TableCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                     const QModelIndex& index) const
{
    if (auto* time = qobject_cast<QTimeEdit*>(editor))
        model->setData(index, time->time(), Qt::EditRole);
    else if (auto* date = qobject_cast<QDateEdit*>(editor))
        model->setData(index, date->date(), Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

void TableCellDelegate::postPendingEdit()
{
    // commitData comes before closeEditor so the value is stored before the editor goes away.
    // NoHint keeps the focus on the cell.
    if (QWidget* editor = openEditor_) {
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool TableCellDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor != nullptr && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::EditNextItem);
            // Returning true keeps the base filter from also handling the key.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace kilvar

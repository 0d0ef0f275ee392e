/*
 * Puts a check box and a date edit side by side. value() reads them as one date and its checked
 * state. calendarClosed is raised by filtering hide events of the calendar's popup window.
 */
#include "views/ui/RangeDatePicker.h"

#include "common/ui/DisplayTexts.h"
#include "common/ui/QtDate.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QTimer>

namespace kilvar {

RangeDatePicker::RangeDatePicker(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    checkBox_ = new QCheckBox(this);
    dateEdit_ = new QDateEdit(this);
    dateEdit_->setCalendarPopup(true);
    dateEdit_->setDisplayFormat(shortDateFormat());
    // The picker starts on today's date.
    dateEdit_->setDate(QDate::currentDate());
    layout->addWidget(checkBox_);
    layout->addWidget(dateEdit_);
    const QString hint = QStringLiteral("Select to use a Data Range");
    checkBox_->setToolTip(hint);
    dateEdit_->setToolTip(hint);
    // The calendar sits in its own popup window; its hiding is the closing of the drop-down.
    dateEdit_->calendarWidget()->window()->installEventFilter(this);
}

bool RangeDatePicker::eventFilter(QObject* watched, QEvent* event)
{
    // Only the hide of the calendar's own popup window counts; any other event passes through
    // unchanged.
    if (event->type() == QEvent::Hide && watched == dateEdit_->calendarWidget()->window())
        QTimer::singleShot(0, this, &RangeDatePicker::calendarClosed);  // after the chosen date is set
    // The event is handed on to the base filter, so the popup still hides normally.
    return QWidget::eventFilter(watched, event);
}

DatePicker RangeDatePicker::value() const
{
    // The date and the check box are read as a pair; an unchecked picker still carries its date.
    return {fromQDate(dateEdit_->date()), checkBox_->isChecked()};
}

void RangeDatePicker::setValue(const DatePicker& value)
{
    dateEdit_->setDate(toQDate(value.date));
    checkBox_->setChecked(value.checked);
}

void RangeDatePicker::setChecked(bool checked)
{
    checkBox_->setChecked(checked);
}

bool RangeDatePicker::isChecked() const
{
    return checkBox_->isChecked();
}

void RangeDatePicker::setLatestDate(const QDate& date)
{
    // Qt refuses later dates and moves a date already past the maximum back onto it.
    dateEdit_->setMaximumDate(date);
}

}  // namespace kilvar

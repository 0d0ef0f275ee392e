#pragma once

#include "views/DetailTrips.h"

#include <QDate>
#include <QWidget>

class QCheckBox;
class QDateEdit;

namespace kilvar {

// A date picker with a drop-down calendar and the check box that makes it count. The date reads in
// the user's short form with a four-digit year.
class RangeDatePicker : public QWidget {
    Q_OBJECT

public:
    explicit RangeDatePicker(QWidget* parent = nullptr);

    DatePicker value() const;
    void setValue(const DatePicker& value);
    void setChecked(bool checked);
    bool isChecked() const;
    // The latest date the picker accepts.
    void setLatestDate(const QDate& date);
    // Its parts, for a panel that sets their hints, ranges and place.
    QCheckBox* checkBox() const { return checkBox_; }
    QDateEdit* dateEdit() const { return dateEdit_; }

signals:
    // The drop-down calendar closed (with or without a choice).
    void calendarClosed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* checkBox_ = nullptr;
    QDateEdit* dateEdit_ = nullptr;
};

}  // namespace kilvar

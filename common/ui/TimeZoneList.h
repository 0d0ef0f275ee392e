#pragma once

#include <QComboBox>
#include <QStringList>

namespace kilvar {

// A time zone list: 25 zones from -12 hours at entry 0 to +12 hours at entry 24, and an empty
// entry 25. The car panel's list words some zones differently from the mile-tracking and report
// lists.
class TimeZoneList : public QComboBox {
    Q_OBJECT

public:
    enum class Wording { Schedule, Grid };

    explicit TimeZoneList(Wording wording, QWidget* parent = nullptr);

    static QStringList entryTexts(Wording wording);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace kilvar

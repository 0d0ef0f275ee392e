#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace kilvar {

struct DeviceContext;

// Looking after the logger: reconnect, reset, "Download the whole log again" and the low-level
// format ("Init Device") with its erase loop, run by a timer inside the progress window's modal
// showing.
class DeviceMaintenance : public QObject {
    Q_OBJECT

public:
    explicit DeviceMaintenance(DeviceContext& context, QObject* parent = nullptr);

    void reconnect();     // "Connect"
    void resetLogger();   // "Reset"
    void formatLogger();  // "Init Device": asks, then shows the progress window while the timer erases
    // "Download the whole log again": asks, saying how long it may take; the synchronization does
    // the download when wholeLogConfirmed arrives.
    void downloadWholeLog();
    // The timer's one run: erases every block, then ends the progress window's showing.
    void eraseAllBlocks();

    QTimer formatTimer_;

signals:
    void wholeLogConfirmed();

private:
    DeviceContext& context_;
};

}  // namespace kilvar

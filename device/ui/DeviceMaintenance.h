#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>

namespace kilvar {

struct DeviceContext;

// Looking after the logger: reconnect, reset, "Download the whole log again" and the low-level
// format ("Init Device") with its erase loop, run by a timer inside the progress window's modal
// showing. The loop owns the logger connection until it ends; it lets the window repaint and take
// Cancel between blocks.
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
    // The erase loop is armed and has not run yet.
    bool formatPending() const { return formatTimer_.isActive(); }

signals:
    void wholeLogConfirmed();

private:
    DeviceContext& context_;
    QTimer formatTimer_;
};

}  // namespace kilvar

#pragma once

#include <QObject>

namespace kilvar {

// Tells the main window that some USB device was plugged in or pulled out; which device it was is
// found out by asking the logger. This base delivers only what is injected (tests); the program
// uses the udev monitor.
class HotPlugMonitor : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Starts listening; false when the system's notifications cannot be had.
    virtual bool start() { return true; }
    virtual void stop() {}

    void injectArrival() { emit deviceArrived(); }
    void injectRemoval(bool logger = false) { emit deviceRemoved(logger); }

signals:
    void deviceArrived();
    // `logger`: the device's USB ids were the logger's (false where the system does not tell).
    void deviceRemoved(bool logger);
};

}  // namespace kilvar

#pragma once

#include <QObject>

namespace kilvar {

class SynchronizeFlow;
struct DeviceContext;

// A USB device was plugged in: when the logger is not already connected and answering, the
// connection is opened again.
void onDeviceArrival(DeviceContext& context);
// A USB device was pulled out: when the logger no longer answers, the connection is closed.
void onDeviceRemoval(DeviceContext& context);

// The plug and pull events of USB devices, for the main window. While a task runs behind the
// progress window it owns the logger connection: the events wait for its end, and a pulled logger
// stops a running download at once. After the task a pull is handled before a plug, so that the
// status bar ends on what is plugged in now.
class DeviceChanges : public QObject {
    Q_OBJECT

public:
    DeviceChanges(DeviceContext& context, SynchronizeFlow& download, QObject* parent = nullptr);

    void arrived();
    // `logger`: the device was the logger by its USB ids.
    void removed(bool logger);

private:
    void handleWaiting();

    DeviceContext& context_;
    SynchronizeFlow& download_;
    bool arrivalWaiting_ = false;
    bool removalWaiting_ = false;
};

}  // namespace kilvar

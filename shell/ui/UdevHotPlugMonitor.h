#pragma once

#include "shell/ui/HotPlugMonitor.h"

#include <memory>

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace kilvar {

// USB device add and remove events from udev, served by the window's event loop through a socket
// notifier on the monitor's descriptor.
class UdevHotPlugMonitor final : public HotPlugMonitor {
    Q_OBJECT

public:
    explicit UdevHotPlugMonitor(QObject* parent = nullptr);
    ~UdevHotPlugMonitor() override;

    bool start() override;
    void stop() override;

private:
    void receive();

    struct UdevRelease {
        void operator()(udev* context) const;
    };
    struct MonitorRelease {
        void operator()(udev_monitor* monitor) const;
    };

    std::unique_ptr<udev, UdevRelease> udev_;
    std::unique_ptr<udev_monitor, MonitorRelease> monitor_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace kilvar

/*
 * Watches udev's netlink monitor for USB device events and turns them into the HotPlugMonitor
 * signals. start builds a udev context, then a monitor filtered to usb/usb_device, then a socket
 * notifier on the monitor's descriptor, so the window's event loop calls receive whenever an event
 * is waiting. receive reads one device per call. It emits deviceArrived on "add", and
 * deviceRemoved on "remove" with whether the device's PRODUCT property names the logger. stop
 * releases all three, and start calls it first.
 */
#include "shell/ui/UdevHotPlugMonitor.h"

#include "device/DeviceConnection.h"

#include <QSocketNotifier>

#include <libudev.h>

#include <cstdio>
#include <cstring>

namespace kilvar {

namespace {

// A USB device's PRODUCT property, "vendor/product/release" in hexadecimal without leading zeros.
bool isLogger(const char* product)
{
    unsigned vendor = 0;
    unsigned id = 0;
    // sscanf returns 2 only when both hex fields parse, and the release field after the second
    // slash is never read. For example, "1a2b/3c/100" gives vendor 0x1a2b and id 0x3c.
    return product != nullptr && std::sscanf(product, "%x/%x/", &vendor, &id) == 2 &&
           vendor == static_cast<unsigned>(DeviceConnection::vendorKilvar) &&
           id == static_cast<unsigned>(DeviceConnection::productLogger);
}

}  // namespace

void UdevHotPlugMonitor::UdevRelease::operator()(udev* context) const
{
    udev_unref(context);
}

void UdevHotPlugMonitor::MonitorRelease::operator()(udev_monitor* monitor) const
{
    udev_monitor_unref(monitor);
}

UdevHotPlugMonitor::UdevHotPlugMonitor(QObject* parent) : HotPlugMonitor(parent) {}

UdevHotPlugMonitor::~UdevHotPlugMonitor()
{
    stop();
}

bool UdevHotPlugMonitor::start()
{
    // Dropping any earlier notifier, monitor and context first means a second start replaces them.
    stop();
    udev_.reset(udev_new());
    if (!udev_)
        return false;
    monitor_.reset(udev_monitor_new_from_netlink(udev_.get(), "udev"));
    if (!monitor_ ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor_.get(), "usb", "usb_device") < 0 ||
        udev_monitor_enable_receiving(monitor_.get()) < 0) {
        // Each failure path goes through stop, so a half-built monitor never stays behind a false
        // return.
        stop();
        return false;
    }
    const int descriptor = udev_monitor_get_fd(monitor_.get());
    if (descriptor < 0) {
        stop();
        return false;
    }
    notifier_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &UdevHotPlugMonitor::receive);
    return true;
}

void UdevHotPlugMonitor::stop()
{
    // The notifier goes first because it watches a descriptor that belongs to the monitor.
    notifier_.reset();
    monitor_.reset();
    udev_.reset();
}

void UdevHotPlugMonitor::receive()
{
    using DeviceRef = std::unique_ptr<udev_device, decltype(&udev_device_unref)>;
    const DeviceRef device(udev_monitor_receive_device(monitor_.get()), &udev_device_unref);
    if (!device)
        return;
    const char* action = udev_device_get_action(device.get());
    if (action == nullptr)
        return;
    // Every action other than "add" and "remove" is read and ignored.
    if (std::strcmp(action, "add") == 0)
        emit deviceArrived();
    else if (std::strcmp(action, "remove") == 0)
        emit deviceRemoved(isLogger(udev_device_get_property_value(device.get(), "PRODUCT")));
}

}  // namespace kilvar

// The libusb-0.1 functions the program calls, served by the simulated logger. Loaded with
// LD_PRELOAD in front of the real library, or linked into the tests instead of it.

#include "sim/logger/SimLogger.h"

#include <usb.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

// Completes the type that usb.h leaves opaque. plug is the logger's plug number when the handle
// was opened, and claimed follows the claim and release of interface 0.
struct usb_dev_handle {
    struct usb_device* device = nullptr;
    std::uint64_t plug = 0;
    bool claimed = false;
};

namespace {

using kilvar::sim::SimLogger;

// One row of the fixed device list; bus is an index into the two simulated buses.
struct DeviceEntry {
    int bus;
    std::uint16_t vendor;
    std::uint16_t product;
};

// Two buses with a few devices besides the logger, among them one of the same vendor.
constexpr std::array deviceTable{
    DeviceEntry{0, 0x1D6B, 0x0002},  // root hub
    DeviceEntry{0, 0x046D, 0xC52B},  // wireless receiver
    DeviceEntry{1, 0x1D6B, 0x0002},  // root hub
    DeviceEntry{1, 0x10B6, 0x0601},  // another product of the logger's vendor
    DeviceEntry{1, 0x10B6, 0x0600},  // the logger, on the bus while one is plugged in
    DeviceEntry{1, 0x0781, 0x5583},  // memory stick
};
// Index of the logger's row in deviceTable and in devices_.
constexpr std::size_t loggerIndex = 4;
constexpr int busCount = 2;

// Owns the simulated bus tree and the open handles under its own lock. It calls SimLogger before
// taking that lock, so the two locks are never nested here.
class Bus {
public:
    static Bus& instance()
    {
        static Bus bus;
        return bus;
    }

    void findBusses()
    {
        const std::lock_guard guard(lock_);
        // Until this is called, head reports no buses.
        found_ = true;
    }

    int findDevices()
    {
        SimLogger::instance().countRescan();
        const bool present = SimLogger::instance().present();
        const std::lock_guard guard(lock_);
        // Only the logger can come or go, so at most one change is reported.
        const bool changed = present != loggerListed_;
        loggerListed_ = present;
        link();
        return changed ? 1 : 0;
    }

    struct usb_bus* head()
    {
        const std::lock_guard guard(lock_);
        return found_ ? &buses_[0] : nullptr;
    }

    usb_dev_handle* open(struct usb_device* device)
    {
        // Only the logger's device opens, and only while SimLogger reports it plugged in and no
        // openFails fault fires. Its structure is compared by address, which stays valid while it
        // is unlisted.
        if (device != &devices_[loggerIndex] || !SimLogger::instance().openLogger())
            return nullptr;
        auto handle = std::make_unique<usb_dev_handle>();
        handle->device = device;
        // The handle keeps this plug number, so after a detach and attach its transfers get
        // -ENODEV.
        handle->plug = SimLogger::instance().plugNumber();
        const std::lock_guard guard(lock_);
        // unique_ptr keeps the handle's address fixed while the vector grows or shrinks.
        return handles_.emplace_back(std::move(handle)).get();
    }

    // Every transfer asks: the handle found last is known without the lock until it is closed.
    bool known(const usb_dev_handle* handle)
    {
        if (handle != nullptr && handle == lastKnown_.load(std::memory_order_acquire))
            return true;
        const std::lock_guard guard(lock_);
        const bool found = std::any_of(handles_.begin(), handles_.end(),
                                       [handle](const auto& entry) { return entry.get() == handle; });
        // Remembered, so that the next call with this handle skips the lock and the search.
        if (found)
            lastKnown_.store(handle, std::memory_order_release);
        return found;
    }

    bool close(usb_dev_handle* handle)
    {
        const std::lock_guard guard(lock_);
        const auto it = std::find_if(handles_.begin(), handles_.end(),
                                     [handle](const auto& entry) { return entry.get() == handle; });
        if (it == handles_.end())
            return false;
        // Clearing it keeps the lock-free path in known from accepting this handle once it is
        // freed.
        if (lastKnown_.load(std::memory_order_relaxed) == handle)
            lastKnown_.store(nullptr, std::memory_order_release);
        handles_.erase(it);
        return true;
    }

private:
    Bus()
    {
        // Bus directories are named 001 and 002, and devices 001 to 006 by their row, with devnum
        // the row plus one.
        for (int bus = 0; bus < busCount; ++bus)
            std::snprintf(buses_[bus].dirname, sizeof buses_[bus].dirname, "%03d", bus + 1);
        for (std::size_t i = 0; i < deviceTable.size(); ++i) {
            struct usb_device& device = devices_[i];
            std::snprintf(device.filename, sizeof device.filename, "%03zu", i + 1);
            device.bus = &buses_[deviceTable[i].bus];
            device.devnum = static_cast<std::uint8_t>(i + 1);
            // Only the descriptor fields below are set; the rest stays zero.
            device.descriptor.bLength = USB_DT_DEVICE_SIZE;
            device.descriptor.bDescriptorType = USB_DT_DEVICE;
            device.descriptor.idVendor = deviceTable[i].vendor;
            device.descriptor.idProduct = deviceTable[i].product;
            device.descriptor.bNumConfigurations = 1;
        }
        link();
    }

    // The device structures live as long as the process, so that a pointer the program kept
    // stays valid; a rescan only changes the links.
    void link()
    {
        for (int bus = 0; bus < busCount; ++bus) {
            // The buses form a doubly linked list, and each bus's device list is rebuilt from
            // scratch in table order.
            buses_[bus].next = bus + 1 < busCount ? &buses_[bus + 1] : nullptr;
            buses_[bus].prev = bus > 0 ? &buses_[bus - 1] : nullptr;
            buses_[bus].devices = nullptr;
            buses_[bus].location = static_cast<std::uint32_t>(bus + 1);
            struct usb_device* last = nullptr;
            for (std::size_t i = 0; i < deviceTable.size(); ++i) {
                // With the logger unlisted, bus 002 links the vendor's other product straight to
                // the memory stick.
                if (deviceTable[i].bus != bus || (i == loggerIndex && !loggerListed_))
                    continue;
                struct usb_device& device = devices_[i];
                device.prev = last;
                device.next = nullptr;
                if (last != nullptr)
                    last->next = &device;
                else
                    buses_[bus].devices = &device;
                last = &device;
            }
        }
    }

    std::mutex lock_;
    std::array<struct usb_bus, busCount> buses_{};
    std::array<struct usb_device, deviceTable.size()> devices_{};
    bool found_ = false;
    bool loggerListed_ = false;
    std::vector<std::unique_ptr<usb_dev_handle>> handles_;
    std::atomic<const usb_dev_handle*> lastKnown_{nullptr};  // set and cleared under lock_
};

std::span<const std::uint8_t> outgoing(const char* bytes, int size)
{
    // A negative size gives an empty span instead of a huge length.
    return {reinterpret_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(std::max(size, 0))};
}

std::span<std::uint8_t> incoming(char* bytes, int size)
{
    return {reinterpret_cast<std::uint8_t*>(bytes), static_cast<std::size_t>(std::max(size, 0))};
}

}  // namespace

extern "C" {

void usb_init(void)
{
    // Creating the singleton here reads the KILVAR_SIM_ variables at init.
    SimLogger::instance();
}

int usb_find_busses(void)
{
    Bus::instance().findBusses();
    return 0;
}

int usb_find_devices(void)
{
    return Bus::instance().findDevices();
}

struct usb_bus* usb_get_busses(void)
{
    return Bus::instance().head();
}

usb_dev_handle* usb_open(struct usb_device* dev)
{
    return Bus::instance().open(dev);
}

struct usb_device* usb_device(usb_dev_handle* dev)
{
    // A usbDeviceNull fault makes this return null even for a valid handle.
    if (!Bus::instance().known(dev) || !SimLogger::instance().usbDeviceAvailable())
        return nullptr;
    return dev->device;
}

int usb_set_configuration(usb_dev_handle* dev, int configuration)
{
    if (!Bus::instance().known(dev) || configuration != 1)
        return -EINVAL;
    // Only configuration 1 is accepted, and a configurationFails fault turns it into -EIO.
    return SimLogger::instance().configure() ? 0 : -EIO;
}

int usb_claim_interface(usb_dev_handle* dev, int interface)
{
    if (!Bus::instance().known(dev) || interface != 0)
        return -EINVAL;
    // A claimFails fault reports the interface as busy and leaves it unclaimed.
    if (!SimLogger::instance().claim())
        return -EBUSY;
    dev->claimed = true;
    return 0;
}

int usb_release_interface(usb_dev_handle* dev, int interface)
{
    if (!Bus::instance().known(dev) || interface != 0 || !dev->claimed)
        return -EINVAL;
    dev->claimed = false;
    return 0;
}

int usb_close(usb_dev_handle* dev)
{
    // This is taken before close frees the handle; a close counts as released when the interface
    // was not left claimed.
    const bool released = Bus::instance().known(dev) && !dev->claimed;
    if (!Bus::instance().close(dev))
        return -EINVAL;
    SimLogger::instance().countClose(released);
    return 0;
}

int usb_bulk_write(usb_dev_handle* dev, int ep, const char* bytes, int size, int timeout)
{
    if (!Bus::instance().known(dev))
        return -EINVAL;
    // Unknown handles get -EINVAL before SimLogger sees them, and the handle's plug number decides
    // whether the logger can still be reached.
    return SimLogger::instance().bulkWrite(dev->plug, ep, outgoing(bytes, size), timeout);
}

int usb_bulk_read(usb_dev_handle* dev, int ep, char* bytes, int size, int timeout)
{
    if (!Bus::instance().known(dev))
        return -EINVAL;
    return SimLogger::instance().bulkRead(dev->plug, ep, incoming(bytes, size), timeout);
}

}  // extern "C"

#pragma once

namespace kilvar {

struct DeviceContext;

// A USB device was plugged in: when the logger is not already connected and answering, the
// connection is opened again.
void onDeviceArrival(DeviceContext& context);
// A USB device was pulled out: when the logger no longer answers, the connection is closed.
void onDeviceRemoval(DeviceContext& context);

}  // namespace kilvar

#pragma once

namespace kilvar {

struct DeviceContext;

enum class ReadOutcome { NotConnected, Declined, ReadFailed, NoSettings, Loaded };

// "Read From Device": the settings record, the serial number (which names the per-logger files and
// triggers the data file's one-time backup), the time zone, the privacy flag, the cars, the work
// schedule and the exception days, into the main window's state. After Loaded the caller has the
// editors show what was read.
ReadOutcome readFromDevice(DeviceContext& context);

}  // namespace kilvar

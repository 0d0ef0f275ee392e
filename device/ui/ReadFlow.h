#pragma once

#include <functional>

namespace kilvar {

struct DeviceContext;

enum class ReadOutcome { NotConnected, Declined, ReadFailed, NoSettings, Loaded };

// Runs once the serial number is read and in the state, before the cars: the synchronization takes
// the data file's one-time backup there.
using SerialNumberRead = std::function<void()>;

// "Read From Device": the settings record, the serial number (which names the per-logger files),
// the time zone, the privacy flag, the cars, the work schedule and the exception days, into the
// main window's state. A logger found without its settings is first offered its settings back
// (restoreErasedLogger): the window's unsaved ones, which are never read over silently, or those
// of an interrupted save. After Loaded the caller has the editors show what was read; also after
// ReadFailed, as a stored exception day that forms no date ends the read with the cars and the
// schedule already read.
ReadOutcome readFromDevice(DeviceContext& context, const SerialNumberRead& serialNumberRead = {});

}  // namespace kilvar

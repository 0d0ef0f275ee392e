#pragma once

namespace kilvar {

struct DeviceContext;

// What became of a logger found without its settings before it is read.
enum class LoggerRestore {
    NotNeeded,  // the logger holds settings, or there is nothing to put back: read on
    Restored,   // the settings were written back: read on
    Declined,   // the user did not want the interrupted save finished: read on
    KeptCopy,   // the window keeps its unsaved settings and the logger is not read
    Failed,     // writing back failed, with its message: the logger is not read
};

// Before "Read From Device" reads a logger that holds no settings (a save erased them and did not
// finish) or whose settings cannot be read: when the window holds settings not yet saved, it says
// so and offers to write them back instead of reading; otherwise, when Kilvar Log keeps a pending
// save (the one of the serial number last read, else the newest), it offers "Finish the
// interrupted save", saying what it writes and for which serial number.
LoggerRestore restoreErasedLogger(DeviceContext& context);

}  // namespace kilvar

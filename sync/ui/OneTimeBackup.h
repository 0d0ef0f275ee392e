#pragma once

namespace kilvar {

struct DeviceContext;

// The logger's data file is copied to its one-time backup once its serial number is read, when
// the backup rule asks for it; a copy that cannot be made is said, and the data file stays as it
// is.
void takeOneTimeBackup(DeviceContext& context);

}  // namespace kilvar

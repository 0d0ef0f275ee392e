#pragma once

#include "sync/DownloadWorker.h"

#include <string>

namespace kilvar {

// The one line that ends every synchronization, in the window's status bar and activity list and
// on kilvar-tool's standard error: the trips loaded from the data file, the new trips, and, when
// the walk stopped early, why and where, and what to do next; the records no trip could hold. The
// file's own messages (loadStatus, writeStatus) are told beside it in full.
std::string synchronizationOutcomeText(const DownloadOutcome& outcome);

// The same line without the trips loaded from the data file, for a window that does not list them:
// a canceled synchronization leaves the trips grid empty.
std::string unlistedOutcomeText(const DownloadOutcome& outcome);

}  // namespace kilvar

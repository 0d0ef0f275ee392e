/*
 * Builds the one-line summary of a synchronization from a DownloadOutcome. walkText picks a
 * sentence for the way the walk ended, leadsWithLoaded decides whether the trips loaded from the
 * data file come first, and afterWalk adds the skipped records and any damage that was set aside.
 * The unlisted variant leaves out the count of loaded trips.
 */
#include "sync/SyncOutcome.h"

#include "device/DeviceResult.h"

namespace kilvar {

namespace {

using End = DownloadOutcome::End;

std::string trips(std::uint32_t count, const char* what)
{
    // trips(1, "new") gives "1 new trip", and trips(3, "new") gives "3 new trips".
    return std::to_string(count) + " " + what + (count == 1 ? " trip" : " trips");
}

std::string loaded(const DownloadOutcome& outcome)
{
    return std::to_string(outcome.tripsLoaded) + (outcome.tripsLoaded == 1 ? " trip" : " trips") + " loaded";
}

std::string where(const FlashAddress& address)
{
    // The sector is left out, so two addresses on one page print the same.
    return "block " + std::to_string(address.block) + ", page " + std::to_string(address.page);
}

std::string kept(const DownloadOutcome& outcome)
{
    return trips(outcome.tripsAdded, "new") + (outcome.tripsAdded == 1 ? " was" : " were") + " kept";
}

// A walk that ends early leaves the drive it was reading off the file, which ends with the last
// whole drive: the next synchronization reads on from there.
constexpr const char* nextSynchronization =
    "the drive being read comes in whole with the next synchronization";

// Why the logger ended the walk, as the start of a sentence that goes on with where.
std::string readFailureCause(const DownloadOutcome& outcome)
{
    const DeviceResult result{outcome.lastResult, DeviceOperation::readSector};
    // This is checked first, so a logger that stopped answering is reported as such whatever its
    // code. Busy and data-not-good come next, and any other code is spelt out by deviceResultText.
    if (result.loggerStoppedAnswering())
        return "The logger stopped answering";
    if (result.code == result::busy)
        return "The logger stayed busy";
    if (result.code == result::dataNotGood)
        return "The logger could not read its memory";
    return "The download stopped on a fault (" + deviceResultText(result) + ")";
}

// What the walk did; for an early end the sentence that follows the trips loaded.
std::string walkText(const DownloadOutcome& outcome)
{
    switch (outcome.end) {
    case End::EndOfMemory:
    case End::EndOfLog:
        // The complete line carries the trips loaded itself, which is why leadsWithLoaded excludes
        // these two ends.
        return "Synchronization complete: " + loaded(outcome) + ", " + trips(outcome.tripsAdded, "new") + ".";
    case End::NoLogger:
        // Without a logger the line is just the trips loaded and whatever afterWalk adds.
        return {};
    case End::ReadFailure:
        return readFailureCause(outcome) + " at " + where(outcome.stoppedAt) + ": " + kept(outcome) + "; " +
               nextSynchronization +
               (outcome.lastResult == result::dataNotGood
                    ? ", and if it stops at the same place again, the logger needs service."
                    : ".");
    case End::Cancelled:
        return "The synchronization was canceled at " + where(outcome.stoppedAt) + ": " + kept(outcome) +
               "; " + nextSynchronization + ".";
    case End::Unplugged:
        return "The logger was unplugged at " + where(outcome.stoppedAt) + ": " + kept(outcome) + "; " +
               nextSynchronization + ".";
    case End::WriteFailure:
        return "New trips could not be written to the data file, so the download stopped: " + kept(outcome) +
               "; make room on the disk or let the data file be written, and " + nextSynchronization + ".";
    case End::DataFileInUse:
        return "Another Kilvar program is using the data file, so nothing was downloaded: close it and "
               "synchronize again.";
    case End::DataFileUnreadable:
        return "The data file could not be read to its end, so nothing was downloaded and the file was left "
               "as it is; once the file can be read, synchronize again.";
    }
    // Reached only for a value outside the enum's named ends.
    return {};
}

// The trips loaded lead every line but the complete one and the one of a file in use.
bool leadsWithLoaded(End end)
{
    return end != End::EndOfLog && end != End::EndOfMemory && end != End::DataFileInUse;
}

std::string skippedText(const DownloadOutcome& outcome)
{
    if (outcome.recordsSkipped == 0)
        return {};
    const bool one = outcome.recordsSkipped == 1;
    // Begins with a space so that it can follow the walk's sentence directly.
    std::string text = " " + std::to_string(outcome.recordsSkipped) +
                       (one ? " record whose date or position cannot be right was"
                            : " records whose date or position cannot be right were") +
                       " left out of the trips, ";
    // Only block and page are compared, matching what where prints, so records on different
    // sectors of one page give a single place.
    if (outcome.firstSkipped.block == outcome.lastSkipped.block &&
        outcome.firstSkipped.page == outcome.lastSkipped.page)
        return text + "at " + where(outcome.firstSkipped) + ".";
    return text + "from " + where(outcome.firstSkipped) + " to " + where(outcome.lastSkipped) + ".";
}

std::string afterWalk(const DownloadOutcome& outcome)
{
    std::string text = skippedText(outcome);
    if (outcome.damageSetAside)
        text += " A damaged part of the data file was set aside in a copy beside it.";
    return text;
}

}  // namespace

std::string synchronizationOutcomeText(const DownloadOutcome& outcome)
{
    const std::string walk = walkText(outcome);
    if (!leadsWithLoaded(outcome.end))
        return walk + afterWalk(outcome);
    // A Cancelled outcome with 5 trips loaded reads "5 trips loaded. The synchronization was
    // canceled at block 3, page 2: 0 new trips were kept; ...".
    return loaded(outcome) + "." + (walk.empty() ? "" : " " + walk) + afterWalk(outcome);
}

std::string unlistedOutcomeText(const DownloadOutcome& outcome)
{
    if (!leadsWithLoaded(outcome.end))
        return synchronizationOutcomeText(outcome);
    std::string text = walkText(outcome) + afterWalk(outcome);
    // With no logger, walkText is empty, so the text starts with the space that skippedText or the
    // damage note begins with, and that space is dropped. When nothing was skipped and no damage
    // was set aside, the string is empty.
    if (text.starts_with(' '))
        text.erase(0, 1);
    return text;
}

}  // namespace kilvar

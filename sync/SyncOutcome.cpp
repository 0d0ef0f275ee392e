#include "sync/SyncOutcome.h"

#include "device/DeviceResult.h"

namespace kilvar {

namespace {

using End = DownloadOutcome::End;

std::string trips(std::uint32_t count, const char* what)
{
    return std::to_string(count) + " " + what + (count == 1 ? " trip" : " trips");
}

std::string loaded(const DownloadOutcome& outcome)
{
    return std::to_string(outcome.tripsLoaded) + (outcome.tripsLoaded == 1 ? " trip" : " trips") + " loaded";
}

std::string where(const FlashAddress& address)
{
    return "block " + std::to_string(address.block) + ", page " + std::to_string(address.page);
}

std::string kept(const DownloadOutcome& outcome)
{
    return trips(outcome.tripsAdded, "new") + (outcome.tripsAdded == 1 ? " was" : " were") + " kept";
}

// Why the logger ended the walk, as the start of a sentence that goes on with where.
std::string readFailureCause(const DownloadOutcome& outcome)
{
    const DeviceResult result{outcome.lastResult, DeviceOperation::readSector};
    if (result.loggerStoppedAnswering())
        return "The logger stopped answering";
    if (result.code == result::busy)
        return "The logger stayed busy";
    if (result.code == result::dataNotGood)
        return "The logger could not read its memory";
    return "The download stopped on a fault (" + deviceResultText(result) + ")";
}

std::string stoppedText(const DownloadOutcome& outcome)
{
    switch (outcome.end) {
    case End::EndOfMemory:
    case End::EndOfLog:
        return "Synchronization complete: " + loaded(outcome) + ", " + trips(outcome.tripsAdded, "new") + ".";
    case End::ReadFailure:
        return loaded(outcome) + ". " + readFailureCause(outcome) + " at " + where(outcome.stoppedAt) + ": " +
               kept(outcome) + "; synchronize again to continue" +
               (outcome.lastResult == result::dataNotGood
                    ? ", and if it stops at the same place again, the logger needs service."
                    : ".");
    case End::Cancelled:
        return loaded(outcome) + ". The synchronization was canceled at " + where(outcome.stoppedAt) + ": " +
               kept(outcome) + "; synchronize again to continue.";
    case End::WriteFailure:
        return loaded(outcome) +
               ". New trips could not be written to the data file, so the download "
               "stopped: " +
               kept(outcome) +
               "; make room on the disk or let the data file be written, then synchronize again.";
    case End::DataFileInUse:
        return "Another Kilvar program is using the data file, so nothing was downloaded: close it and "
               "synchronize again.";
    case End::DataFileUnreadable:
        return loaded(outcome) +
               ". The data file could not be read to its end, so nothing was downloaded and "
               "the file was left as it is; once the file can be read, synchronize again.";
    }
    return {};
}

}  // namespace

std::string synchronizationOutcomeText(const DownloadOutcome& outcome)
{
    std::string text = stoppedText(outcome);
    if (outcome.damageSetAside)
        text += " A damaged part of the data file was set aside in a copy beside it.";
    return text;
}

}  // namespace kilvar

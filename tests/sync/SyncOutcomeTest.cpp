/*
 * Checks the status text produced for each way a download can end. Each OutcomeCase pairs a
 * DownloadOutcome, built with outcome() and skipped(), with the exact line that
 * synchronizationOutcomeText must return. The cases show singular and plural counts, the stopping
 * place given as block and page with the sector left out, advice that depends on lastResult, and
 * sentences added for skipped records and for damage set aside. unlistedOutcomeText is tested on
 * its own, for a window whose grid stays empty.
 */
#include "sync/SyncOutcome.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace kilvar::test {
namespace {

using End = DownloadOutcome::End;

struct OutcomeCase {
    const char* name;
    DownloadOutcome outcome;
    std::string line;
};

// gtest finds this through argument-dependent lookup, so a failure shows the case name instead of
// the struct's bytes.
void PrintTo(const OutcomeCase& c, std::ostream* out)
{
    *out << c.name;
}

// Defaults to no result code, a zero stopping place and no damage; the skipped-record fields stay
// at their defaults.
DownloadOutcome outcome(End end, std::uint32_t loaded, std::uint32_t added, int lastResult = 0,
                        FlashAddress stoppedAt = {}, bool damageSetAside = false)
{
    DownloadOutcome o;
    o.end = end;
    o.tripsLoaded = loaded;
    o.tripsAdded = added;
    o.lastResult = lastResult;
    o.stoppedAt = stoppedAt;
    o.damageSetAside = damageSetAside;
    return o;
}

class SyncOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(SyncOutcomeTest, TellsTheTripsAndWhereTheWalkStopped)
{
    EXPECT_EQ(synchronizationOutcomeText(GetParam().outcome), GetParam().line);
}

// Works on a copy; a single page in first and last gives "at block, page", and two pages give
// "from ... to".
DownloadOutcome skipped(DownloadOutcome o, std::uint32_t records, FlashAddress first, FlashAddress last)
{
    o.recordsSkipped = records;
    o.firstSkipped = first;
    o.lastSkipped = last;
    return o;
}

// The ending that every case which stops mid-log shares.
const std::string nextSync = "the drive being read comes in whole with the next synchronization";

// Cases are named by their name field, which gtest needs to be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Ends, SyncOutcomeTest,
    ::testing::Values(
        OutcomeCase{"EndOfLog", outcome(End::EndOfLog, 120, 14),
                    "Synchronization complete: 120 trips loaded, 14 new trips."},
        OutcomeCase{"EndOfMemoryOneEach", outcome(End::EndOfMemory, 1, 1),
                    "Synchronization complete: 1 trip loaded, 1 new trip."},
        OutcomeCase{"StoppedAnswering",
                    outcome(End::ReadFailure, 120, 14, result::commandNotSent, {12, 3, 1}),
                    "120 trips loaded. The logger stopped answering at block 12, page 3: 14 new trips were "
                    "kept; " +
                        nextSync + "."},
        OutcomeCase{"Unplugged", outcome(End::Unplugged, 120, 1, 0, {12, 3, 1}),
                    "120 trips loaded. The logger was unplugged at block 12, page 3: 1 new trip was kept; " +
                        nextSync + "."},
        OutcomeCase{"NoLogger", outcome(End::NoLogger, 131, 0), "131 trips loaded."},
        OutcomeCase{"NoLoggerDamageSetAside", outcome(End::NoLogger, 1, 0, 0, {}, true),
                    "1 trip loaded. A damaged part of the data file was set aside in a copy beside it."},
        OutcomeCase{"Busy", outcome(End::ReadFailure, 0, 1, result::busy, {1, 0, 2}),
                    "0 trips loaded. The logger stayed busy at block 1, page 0: 1 new trip was kept; " +
                        nextSync + "."},
        OutcomeCase{"BadData", outcome(End::ReadFailure, 5, 2, result::dataNotGood, {40, 63, 3}),
                    "5 trips loaded. The logger could not read its memory at block 40, page 63: 2 new trips "
                    "were kept; " +
                        nextSync +
                        ", and if it stops at the same place again, the logger needs "
                        "service."},
        OutcomeCase{"Cancelled", outcome(End::Cancelled, 3, 4, 0, {7, 10, 0}),
                    "3 trips loaded. The synchronization was canceled at block 7, page 10: 4 new trips were "
                    "kept; " +
                        nextSync + "."},
        OutcomeCase{
            "WriteFailure", outcome(End::WriteFailure, 9, 0),
            "9 trips loaded. New trips could not be written to the data file, so the download stopped: "
            "0 new trips were kept; make room on the disk or let the data file be written, and " +
                nextSync + "."},
        OutcomeCase{"InUse", outcome(End::DataFileInUse, 0, 0),
                    "Another Kilvar program is using the data file, so nothing was downloaded: close it and "
                    "synchronize again."},
        OutcomeCase{
            "Unreadable", outcome(End::DataFileUnreadable, 4, 0),
            "4 trips loaded. The data file could not be read to its end, so nothing was downloaded and "
            "the file was left as it is; once the file can be read, synchronize again."},
        OutcomeCase{"DamageSetAside", outcome(End::EndOfLog, 2, 3, 0, {}, true),
                    "Synchronization complete: 2 trips loaded, 3 new trips. A damaged part of the data file "
                    "was set aside in a copy beside it."},
        OutcomeCase{"OneRecordSkipped", skipped(outcome(End::EndOfLog, 2, 3), 1, {5, 12, 0}, {5, 12, 0}),
                    "Synchronization complete: 2 trips loaded, 3 new trips. 1 record whose date or position "
                    "cannot be right was left out of the trips, at block 5, page 12."},
        OutcomeCase{"RecordsSkippedOnOnePage",
                    skipped(outcome(End::EndOfLog, 2, 3), 4, {5, 12, 0}, {5, 12, 3}),
                    "Synchronization complete: 2 trips loaded, 3 new trips. 4 records whose date or position "
                    "cannot be right were left out of the trips, at block 5, page 12."},
        OutcomeCase{
            "RecordsSkippedAndDamage",
            skipped(outcome(End::Cancelled, 2, 0, 0, {9, 4, 0}, true), 3, {5, 12, 0}, {9, 3, 1}),
            "2 trips loaded. The synchronization was canceled at block 9, page 4: 0 new trips were "
            "kept; " +
                nextSync +
                ". 3 records whose date or position cannot be right were left out "
                "of the trips, from block 5, page 12 to block 9, page 3. A damaged part of the data file "
                "was set aside in a copy beside it."}),
    [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// After a cancel the window's grid stays empty: its status line leaves out the trips loaded.
TEST(UnlistedOutcomeText, LeavesOutTheTripsLoaded)
{
    // Only the leading "107 trips loaded." is removed.
    EXPECT_EQ(unlistedOutcomeText(outcome(End::Cancelled, 107, 4, 0, {7, 10, 0})),
              "The synchronization was canceled at block 7, page 10: 4 new trips were kept; " + nextSync +
                  ".");
    // With nothing else to tell, only the damage sentence is left.
    EXPECT_EQ(unlistedOutcomeText(outcome(End::NoLogger, 131, 0, 0, {}, true)),
              "A damaged part of the data file was set aside in a copy beside it.");
    // A completed synchronization keeps its count of trips loaded.
    EXPECT_EQ(unlistedOutcomeText(outcome(End::EndOfLog, 120, 14)),
              "Synchronization complete: 120 trips loaded, 14 new trips.");
}

}  // namespace
}  // namespace kilvar::test

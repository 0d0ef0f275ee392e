/*
 * Corrects trip type and car for rows of the trips grid. Requests come from the page's
 * markRequested and carRequested signals. Each request turns grid records into corrections keyed
 * by trip ends, checks mayStart and the data file, then runs correctTrips under a wait cursor. A
 * successful change updates the grid and store if the data file is unchanged. Its inverse is
 * pushed onto undo_, tagged with that file, and undo replays the newest entry, popping it only on
 * success. loadMarks reads the side file's marks into the store and the grid, and drops the undo
 * history when the file changed.
 */
#include "views/ui/TripCorrectionFlow.h"

#include "common/ui/ProgressWindow.h"
#include "common/ui/Prompter.h"
#include "common/ui/WaitCursor.h"
#include "sync/DownloadManager.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"

#include <utility>

namespace kilvar {

namespace {

// "1 trip", "2 trips".
QString tripsText(std::size_t count)
{
    // A count of zero gives "0 trips".
    return count == 1 ? QStringLiteral("1 trip") : QStringLiteral("%1 trips").arg(count);
}

}  // namespace

TripCorrectionFlow::TripCorrectionFlow(DetailTripsPage& page, DownloadManager& store, Prompter& prompter,
                                       ProgressWindow& progress, DataFileOf dataFile, Waiter* waiter,
                                       QObject* parent)
    : QObject(parent), page_(page), store_(store), prompter_(prompter), progress_(progress),
      dataFile_(std::move(dataFile)), waiter_(waiter != nullptr ? *waiter : eventLoopWaiter_)
{
    connect(&page_, &DetailTripsPage::markRequested, this,
            [this](const std::vector<std::size_t>& records, bool work) { markRecords(records, work); });
    connect(&page_, &DetailTripsPage::carRequested, this,
            [this](const std::vector<std::size_t>& records, std::int32_t carId) {
                setCarOfRecords(records, carId);
            });
}

void TripCorrectionFlow::loadMarks()
{
    const std::filesystem::path dataFile = dataFile_();
    TripMarks marks = TripMarks::load(tripMarksPath(dataFile));
    applyTripMarks(marks, store_);
    page_.model().setTripMarks(std::move(marks));
    // Only the newest entry's file is compared; a different file empties the whole history.
    if (!undo_.empty() && undo_.back().dataFile != dataFile) {
        undo_.clear();
        emit undoAvailable(false);
    }
}

void TripCorrectionFlow::markRecords(const std::vector<std::size_t>& records, bool work)
{
    // A mark sets the trip type and leaves the car unchanged.
    correctAndRemember(correctionsOf(records, work ? Work : Personal, std::nullopt),
                       work ? QStringLiteral("marked Work.") : QStringLiteral("marked Personal."));
}

void TripCorrectionFlow::setCarOfRecords(const std::vector<std::size_t>& records, std::int32_t carId)
{
    // A car change leaves the trip type unchanged.
    correctAndRemember(correctionsOf(records, std::nullopt, carId),
                       QStringLiteral("given car %1.").arg(carId));
}

void TripCorrectionFlow::undo()
{
    if (undo_.empty() || !mayStart())
        return;
    const Undo last = undo_.back();
    // If undo fails, the entry stays on the stack so it can be tried again.
    if (const std::optional<CorrectionResult> result = correct(last.dataFile, last.corrections)) {
        undo_.pop_back();
        emit undoAvailable(!undo_.empty());
        emit outcome(QStringLiteral("Undone: ") + tripsText(result->changed.size()) +
                     (result->changed.size() == 1 ? QStringLiteral(" is as it was.")
                                                  : QStringLiteral(" are as they were.")));
    }
}

std::vector<TripCorrection> TripCorrectionFlow::correctionsOf(const std::vector<std::size_t>& records,
                                                              std::optional<std::uint8_t> tripType,
                                                              std::optional<std::int32_t> carId) const
{
    std::vector<TripCorrection> corrections;
    const DetailTripsModel& model = page_.model();
    // Records whose trip is no longer found in the store are skipped, so the list can be shorter
    // than the selection.
    store_.readAll([&](std::span<const Trip> trips) {
        for (const std::size_t record : records)
            if (const Trip* trip = model.grid().tripOf(record, trips))
                corrections.push_back({trip->ends(), tripType, carId});
    });
    return corrections;
}

void TripCorrectionFlow::correctAndRemember(const std::vector<TripCorrection>& corrections,
                                            const QString& done)
{
    // An empty selection is dropped without a message.
    if (corrections.empty() || !mayStart())
        return;
    const std::filesystem::path dataFile = dataFile_();
    if (dataFile.empty()) {
        prompter_.information(noDataFileText());
        return;
    }
    const std::optional<CorrectionResult> result = correct(dataFile, corrections);
    // A failure has already been told; a correction that changed nothing leaves no undo entry and
    // no message.
    if (!result || result->changed.empty())
        return;
    // The inverse is kept together with the file it applies to, so undo writes back to that file.
    undo_.push_back({dataFile, result->undo()});
    emit undoAvailable(true);
    emit outcome(tripsText(result->changed.size()) + QLatin1Char(' ') + done);
}

// While the data file is waited for, the window still takes clicks: a second correction is refused.
bool TripCorrectionFlow::mayStart()
{
    // Corrections may start only when no download or refresh is busy and no correction is waiting.
    if (!progress_.isBusy() && !correcting_)
        return true;
    prompter_.information(correcting_ ? stillWaitingText() : taskRunningText());
    return false;
}

std::optional<CorrectionResult> TripCorrectionFlow::correct(const std::filesystem::path& dataFile,
                                                            const std::vector<TripCorrection>& corrections)
{
    CorrectionResult result;
    {
        // The flag stays set while the waiter may run an event loop, so a click in the meantime
        // reaches mayStart and is refused.
        correcting_ = true;
        const WaitCursor cursor;
        result = correctTrips(dataFile, corrections, waiter_);
        correcting_ = false;
    }
    if (!result.status) {
        const QString text = QString::fromStdString(result.status.message());
        // A data file held elsewhere is a warning; any other failure is an error.
        if (result.busy)
            prompter_.warning(text, Prompter::Question::Ok);
        else
            prompter_.error(text);
        return std::nullopt;
    }
    // The grid shows the store's trips; the marks say what the logger recorded for them.
    if (dataFile == dataFile_()) {
        DetailTripsModel& model = page_.model();
        model.takeCorrection(result);
        // The store applies the correction, and the grid redraws the records it changed.
        model.showCorrections(applyCorrection(result, store_));
        emit corrected();
    }
    return result;
}

}  // namespace kilvar

#pragma once

#include "common/Waiter.h"
#include "views/TripCorrections.h"
#include "views/ui/EventLoopWaiting.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace kilvar {

class DetailTripsPage;
class DownloadManager;
class ProgressWindow;
class Prompter;

// The trips grid's corrections: the Work box, "Mark as Work" / "Mark as Personal", Ctrl+M and the
// "Car" menu correct the trips of the data file the grid's trips came from; the store and the grid
// then show what the file holds, and the reports read it from the store. Each correction can be
// taken back with Undo, the last first, until the program closes. One task at a time: while a
// download or an address refresh runs, a correction is refused with a message.
class TripCorrectionFlow : public QObject {
    Q_OBJECT

public:
    using DataFileOf = std::function<std::filesystem::path()>;

    static QString taskRunningText()
    {
        return QStringLiteral("Trips cannot be corrected while a download or an address refresh runs. "
                              "Please try again when it has finished.");
    }
    static QString stillWaitingText()
    {
        return QStringLiteral(
            "The last correction is still waiting for the data file. Please try again when it "
            "has finished.");
    }
    static QString noDataFileText()
    {
        return QStringLiteral("These trips were not loaded from a data file, so they cannot be corrected.");
    }

    // `dataFile` gives the data file the store's trips came from; `waiter` spends the wait for a
    // data file that another Kilvar program holds (none: in a local event loop, so that the window
    // repaints meanwhile).
    TripCorrectionFlow(DetailTripsPage& page, DownloadManager& store, Prompter& prompter,
                       ProgressWindow& progress, DataFileOf dataFile, Waiter* waiter = nullptr,
                       QObject* parent = nullptr);

    // After a download or a data file opened: what the logger recorded for the corrected trips, from
    // the side file, into the store's trips and the grid. The corrections of another data file can
    // no longer be undone.
    void loadMarks();

    // The trips of these grid records become Work (or Personal), or take this car.
    void markRecords(const std::vector<std::size_t>& records, bool work);
    void setCarOfRecords(const std::vector<std::size_t>& records, std::int32_t carId);

    bool canUndo() const { return !undo_.empty(); }
    // Takes back the last correction; a correction that cannot be taken back now stays the last.
    void undo();

signals:
    void undoAvailable(bool available);
    // The trips in the store changed.
    void corrected();
    // A line for the status bar: "2 trips marked Personal.", "1 trip given car 2.", "Undone: 2 trips
    // are as they were."
    void outcome(const QString& text);

private:
    struct Undo {
        std::filesystem::path dataFile;
        std::vector<TripCorrection> corrections;
    };

    std::vector<TripCorrection> correctionsOf(const std::vector<std::size_t>& records,
                                              std::optional<std::uint8_t> tripType,
                                              std::optional<std::int32_t> carId) const;
    // Writes the corrections to the data file and shows them; the result, told when it failed.
    std::optional<CorrectionResult> correct(const std::filesystem::path& dataFile,
                                            const std::vector<TripCorrection>& corrections);
    void correctAndRemember(const std::vector<TripCorrection>& corrections, const QString& done);
    bool mayStart();

    DetailTripsPage& page_;
    DownloadManager& store_;
    Prompter& prompter_;
    ProgressWindow& progress_;
    DataFileOf dataFile_;
    EventLoopWaiter eventLoopWaiter_;
    Waiter& waiter_;
    std::vector<Undo> undo_;
    bool correcting_ = false;
};

}  // namespace kilvar

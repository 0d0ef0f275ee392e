/*
 * Runs the address refresh inside the progress window and reports how it ended.
 * startAddressRefresh only marks a refresh as running and queues runInWindow on the event loop, so
 * the refresh starts once the caller's modal progress window is showing. runAddressRefresh picks
 * the lookup (the one set on the object, or a geocoding service it builds and checks), wraps it
 * with offThread, and drives AddressRefresh through a WindowSurface that sends labels, progress
 * and found addresses to the progress window and the grid model. The result stays in lastResult_
 * for outcomeText and is announced by refreshEnded.
 */
#include "views/ui/AddressRefreshWindow.h"

#include "common/ui/ProgressWindow.h"
#include "common/ui/Prompter.h"
#include "views/Geocoder.h"
#include "views/ui/DetailTripsModel.h"

#include <QCoreApplication>
#include <QTimer>

namespace kilvar {

namespace {

// The progress window's counter and bar, and the grid's cells.
class WindowSurface final : public AddressRefreshSurface {
public:
    WindowSurface(ProgressWindow& progress, DetailTripsModel& model) : progress_(progress), model_(model) {}

    // The task and the advice each have their own place in the window; the three counter parts are
    // remembered, so that any one changing redraws the whole counter from the latest of all three,
    // as "12", "of", "240".
    void setLabel(Label label, std::string_view text) override
    {
        const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        switch (label) {
        case Label::LabelUpdateType:
            progress_.setTask(value);
            return;
        case Label::LabelDisclaimer:
            progress_.setAdvice(value);
            return;
        case Label::LabelIndexCount:
            current_ = value;
            break;
        case Label::LabelOf:
            of_ = value;
            break;
        case Label::LabelTotalAddresses:
            total_ = value;
            break;
        }
        // Reached only for the three counter labels; a part not yet set shows as empty.
        progress_.setCounter(current_, of_, total_);
    }
    void setProgress(std::size_t done, std::size_t total) override
    {
        progress_.setProgress(static_cast<qint64>(done), static_cast<qint64>(total));
    }
    // The refresh has put the address into the store already.
    void showAddress(std::size_t storeIndex, AddressField field, std::string_view) override
    {
        // Only the index and field reach the model, which shows the cell from the store.
        model_.showAddress(storeIndex, field);
    }
    // Lets the window repaint and take Cancel clicks while the refresh works on this thread.
    void processEvents() override { QCoreApplication::processEvents(); }
    bool cancelRequested() override { return progress_.cancelRequested(); }

private:
    ProgressWindow& progress_;
    DetailTripsModel& model_;
    QString current_;
    QString of_;
    QString total_;
};

}  // namespace

AddressRefreshWindow::AddressRefreshWindow(DownloadManager& store, DetailTripsModel& model,
                                           Prompter& prompter, ProgressWindow& progress, QObject* parent)
    : QObject(parent), store_(store), model_(model), prompter_(prompter), progress_(progress)
{
    // lookupCancel_ reaches lookups only through the service runAddressRefresh builds; the
    // surface's cancelRequested asks the progress window itself.
    connect(&progress_, &ProgressWindow::cancelled, this, [this] { lookupCancel_.cancel(); });
}

bool AddressRefreshWindow::startAddressRefresh(std::filesystem::path dataFile)
{
    // A second start while one runs is refused, leaving dataFile_ and the queued run untouched.
    if (addressRefreshRunning_)
        return false;
    addressRefreshRunning_ = true;
    dataFile_ = std::move(dataFile);
    // A zero-delay timer defers the run until the caller's modal showing of the progress window
    // runs the event loop.
    QTimer::singleShot(0, this, &AddressRefreshWindow::runInWindow);
    return true;
}

// The progress window stays up until the refresh has returned, also after a Cancel.
void AddressRefreshWindow::runInWindow()
{
    lastResult_ = runAddressRefresh(dataFile_);
    progress_.clearLabels();
    // The flag drops before endTask, so anything the window's ending sets off may start a new
    // refresh.
    addressRefreshRunning_ = false;
    progress_.endTask(lastResult_->ending == AddressRefreshResult::Ending::cancelled
                          ? ProgressWindow::ResultCancel
                          : ProgressWindow::ResultOk);
    emit refreshEnded();
}

// A host setting that cannot be a host is told before any lookup; a lookup that failed is told
// with its host and its cause.
AddressRefreshResult AddressRefreshWindow::runAddressRefresh(const std::filesystem::path& dataFile)
{
    std::optional<GeocodeLookup> service;
    // A Cancel of an earlier refresh must not stop this one.
    lookupCancel_.reset();
    if (!lookup) {
        GeocodeLimits limits;
        limits.cancel = &lookupCancel_;
        // host set on the object wins; otherwise the configured service is used.
        service.emplace(host ? *host : configuredGeocodeHost(), limits);
        // A bad host ends the refresh as networkError before any lookup, with the store untouched.
        if (const std::string problem = geocodeHostProblem(service->host()); !problem.empty()) {
            prompter_.error(QString::fromStdString(problem));
            AddressRefreshResult refused;
            refused.ending = AddressRefreshResult::Ending::networkError;
            return refused;
        }
    }
    WindowSurface surface(progress_, model_);
    // A built service takes precedence over the lookup member; either way each lookup goes through
    // offThread.
    AddressRefresh refresh(store_, dataFile, offThread(service ? AddressLookup(*service) : lookup), waiter_,
                           surface);
    AddressRefreshResult result = refresh.run();
    if (result.ending == AddressRefreshResult::Ending::cancelled)
        prompter_.information(QString::fromStdString(result.message));
    if (result.ending == AddressRefreshResult::Ending::networkError && service)
        prompter_.error(QString::fromStdString(service->failureText()));
    // notWritable shows only the write failure; any other ending with a failed write adds that the
    // found addresses are shown but not saved.
    if (result.ending == AddressRefreshResult::Ending::notWritable)
        prompter_.error(QString::fromStdString(result.writeStatus.message()));
    else if (!result.writeStatus.ok())
        prompter_.error(QString::fromStdString(result.writeStatus.message()) +
                        QStringLiteral(" The addresses found are shown; press Addresses to write them to the "
                                       "data file again."));
    return result;
}

QString AddressRefreshWindow::outcomeText() const
{
    using Ending = AddressRefreshResult::Ending;
    if (!lastResult_)
        return {};
    const AddressRefreshResult& result = *lastResult_;
    // For example 12 found, 3 empty lookups, written: "Addresses: 12 found, 3 lookups without an
    // address; written to" followed by the data file path.
    QString done = QStringLiteral("%1 found").arg(result.addressesFound);
    if (result.emptyResults > 0)
        done += QStringLiteral(", %1 lookups without an address").arg(result.emptyResults);
    done += result.written
                ? QStringLiteral("; written to %1.").arg(QString::fromStdString(dataFile_.string()))
                : QStringLiteral("; the data file was not written.");
    switch (result.ending) {
    case Ending::completed:
        // A completed refresh with no lookups gets its own line instead of a count of zero.
        if (result.lookups == 0)
            return QStringLiteral("Addresses: no address was missing; nothing was looked up.");
        return QStringLiteral("Addresses: ") + done;
    case Ending::tooManyFailures:
        return QStringLiteral("Addresses stopped after too many lookups without an address: ") + done;
    case Ending::networkError:
        return QStringLiteral("Addresses stopped, the geocoding service could not be reached: ") + done;
    case Ending::cancelled:
        return QStringLiteral("Addresses canceled at trip %1: ").arg(result.tripsFinished) + done;
    case Ending::notWritable:
        return QStringLiteral("Addresses: nothing was looked up, the data file cannot be written.");
    }
    // Reached only for a value outside the listed endings.
    return {};
}

AddressLookup AddressRefreshWindow::offThread(AddressLookup blocking)
{
    // The returned lookup owns the wrapped one; each call hands blocking(point) to callOffThread
    // and returns its result.
    return [blocking = std::move(blocking)](const GpsCoordinate& point) {
        return callOffThread([&] { return blocking(point); });
    };
}

}  // namespace kilvar

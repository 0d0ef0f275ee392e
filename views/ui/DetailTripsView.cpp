/*
 * Wires the page's Grid, Addresses and Map It signals to handlers that run only while the progress
 * window is idle, and fills the page's model from the trip store. Run and Grid both read the store
 * through readAll with a callback, so each grid is built straight from the store's span instead of
 * from a copy. Run also takes the trips' date range and starts the address refresh behind the
 * modal progress window, then lists the trips again through refreshGrid with the tool row's
 * filter. The refresh object works on the same store and the same page model as the grid.
 */
#include "views/ui/DetailTripsView.h"

#include "common/ui/ProgressWindow.h"
#include "common/ui/Prompter.h"
#include "common/ui/WaitCursor.h"
#include "sync/DownloadManager.h"
#include "views/MapLinks.h"
#include "views/ui/AddressRefreshWindow.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"
#include "views/ui/MapArea.h"

#include <QCoreApplication>

namespace kilvar {

namespace {

// The length is passed explicitly, so the view need not end in a null character.
QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DetailTripsView::DetailTripsView(DetailTripsPage& page, DownloadManager& store, Prompter& prompter,
                                 ProgressWindow& progress, Host& host, QObject* parent)
    : QObject(parent), page_(page), store_(store), prompter_(prompter), progress_(progress), host_(host),
      refresh_(new AddressRefreshWindow(store, page.model(), prompter, progress, this))
{
    // The model gets the store before any grid is set on it.
    page_.model().setTripStore(&store_);
    connect(&page_, &DetailTripsPage::gridClicked, this, progress_.whenIdle([this] { refreshGrid(); }));
    connect(&page_, &DetailTripsPage::addressesClicked, this,
            progress_.whenIdle([this] { refreshAddresses(); }));
    // The row number arrives with the signal, so the idle-guarded call is built for each click and
    // invoked at once.
    connect(&page_, &DetailTripsPage::mapItClicked, this, [this](int displayRow) {
        progress_.whenIdle([this, displayRow] { page_.openMapOfRow(displayRow); })();
    });
}

DetailTripsView::~DetailTripsView() = default;

void DetailTripsView::clear()
{
    page_.mapArea().showPlaceholder();
    page_.setEmptyGridText({});
    page_.model().clear();
}

void DetailTripsView::run()
{
    // Run is disabled and events are processed so the toolbar repaints before the long read. The
    // cursor is optional so that it can be dropped before a message box or the main window shows.
    host_.setRunEnabled(false);
    QCoreApplication::processEvents();
    std::optional<WaitCursor> cursor(std::in_place);
    clear();
    QCoreApplication::processEvents();

    // The grid is filled from the store's own list: a copy of 100,000 trips would cost 60 MB.
    const int offsetIndex = host_.gmtOffsetGridIndex();
    const std::string service = mapService();
    std::optional<DateRange> range;
    // The range and the grid are both computed inside the callback, while the store's span is in
    // reach. The range stays unset if the callback is never called.
    DetailTripsGrid grid = store_.readAll([&](std::span<const Trip> trips) {
        range = runDateRange(trips, offsetIndex);
        return fillRun(trips, offsetIndex, service);
    });
    // No records: tell the user and give Run back. The page stays cleared and no range is passed
    // on.
    if (grid.empty()) {
        prompter_.information(qText(noRecordsMessage));
        host_.setRunEnabled(true);
        cursor.reset();
        host_.showMainWindow();
        return;
    }
    page_.model().setGrid(std::move(grid));
    QCoreApplication::processEvents();
    if (range) {
        page_.setDateRange(*range);
        emit runRangeFound(*range);
    }
    host_.showTripsPage();

    // A cancelled refresh has told the user where it stopped.
    if (showRefreshProgress() == ProgressWindow::ResultCancel) {
        progress_.clearLabels();
        refreshGrid();
        host_.showMainWindow();
        cursor.reset();
        host_.setRunEnabled(true);
        return;
    }
    host_.showMainWindow();
    cursor.reset();
    refreshGrid();
    host_.setRunEnabled(true);
    QCoreApplication::processEvents();
}

void DetailTripsView::refreshGrid()
{
    // Disabled and repainted first, so Grid cannot be clicked again during the read.
    page_.setGridEnabled(false);
    QCoreApplication::processEvents();
    const WaitCursor cursor;
    const TripFilter filter = page_.filter(host_.gmtOffsetGridIndex());
    page_.model().clear();
    const std::string service = mapService();
    // Starts true, so a read that never calls back shows no filter text. For example, 500 stored
    // trips that all fail the filter give "No trips match the filter"; an empty store gives no
    // text.
    bool storeEmpty = true;
    page_.model().setGrid(store_.readAll([&](std::span<const Trip> trips) {
        storeEmpty = trips.empty();
        return fillGrid(trips, filter, service);
    }));
    // An empty grid over a store that holds trips is the filter's doing, and says so.
    page_.setEmptyGridText(!storeEmpty && page_.model().recordCount() == 0 ? qText(noTripsMatchText)
                                                                           : QString());
    emit gridFiltered(filter);
    page_.setGridEnabled(true);
    QCoreApplication::processEvents();
}

void DetailTripsView::refreshAddresses()
{
    page_.setAddressesEnabled(false);
    {
        // The scope drops the wait cursor before Addresses is enabled again.
        const WaitCursor cursor;
        const int result = showRefreshProgress();
        if (result == ProgressWindow::ResultCancel)
            progress_.clearLabels();
        // ResultNone means the refresh never started, so there is nothing to report. A cancel
        // clears the labels and still reports.
        if (result != ProgressWindow::ResultNone)
            emit outcome(refresh_->outcomeText());
    }
    page_.setAddressesEnabled(true);
}

void DetailTripsView::viewTrips()
{
    // Only switches pages. An empty model gets a message instead.
    if (page_.model().recordCount() == 0) {
        prompter_.information(qText(noTripsUploadedMessage));
        return;
    }
    host_.showTripsPage();
}

bool DetailTripsView::startAddressRefresh()
{
    return refresh_->startAddressRefresh(host_.tripsDataFile());
}

bool DetailTripsView::addressRefreshRunning() const
{
    return refresh_->addressRefreshRunning();
}

void DetailTripsView::setAddressLookup(AddressLookup lookup)
{
    refresh_->lookup = std::move(lookup);
}

// Another task behind the progress window, or a refresh already under way, keeps its showing.
int DetailTripsView::showRefreshProgress()
{
    // A busy window or a refresh that did not start returns without showing anything.
    if (progress_.isBusy() || !startAddressRefresh())
        return ProgressWindow::ResultNone;
    progress_.setTask(QStringLiteral("Updating Addresses..."));
    progress_.setAdvice(
        QStringLiteral("Process is dependant on the number of trips and the internet connection speed."));
    return progress_.showModal();
}

std::string DetailTripsView::mapService() const
{
    // The override set by setMapService wins over the configured service.
    return mapService_ ? *mapService_ : configuredMapService();
}

}  // namespace kilvar

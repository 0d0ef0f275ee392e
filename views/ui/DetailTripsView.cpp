#include "views/ui/DetailTripsView.h"

#include "common/ui/ProgressWindow.h"
#include "common/ui/Prompter.h"
#include "sync/DownloadManager.h"
#include "views/MapLinks.h"
#include "views/ui/AddressRefreshWindow.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"
#include "views/ui/MapArea.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>

namespace kilvar {

namespace {

// The hourglass for the life of a handler; the cursor before it comes back when it ends.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DetailTripsView::DetailTripsView(DetailTripsPage& page, DownloadManager& store, Prompter& prompter,
                                 ProgressWindow& progress, QObject* parent)
    : QObject(parent), page_(page), store_(store), prompter_(prompter), progress_(progress),
      refresh_(new AddressRefreshWindow(store, page.model(), prompter, progress, this))
{
    refresh_->dataFilePath = [this] {
        return steps.dataFilePath ? steps.dataFilePath() : std::filesystem::path();
    };
    connect(page_.gridButton_, &QPushButton::clicked, this, &DetailTripsView::refreshGrid);
    connect(page_.addressesButton_, &QPushButton::clicked, this, &DetailTripsView::refreshAddresses);
}

DetailTripsView::~DetailTripsView() = default;

void DetailTripsView::run()
{
    setRunEnabled(false);
    QCoreApplication::processEvents();
    std::optional<WaitCursor> cursor(std::in_place);
    page_.mapArea().showPlaceholder();
    page_.model().clear();
    QCoreApplication::processEvents();

    const std::vector<Trip> trips = store_.snapshot();
    if (trips.empty()) {
        prompter_.information(qText(noRecordsMessage));
        setRunEnabled(true);
        cursor.reset();
        setMainWindowVisible();
        return;
    }
    const int offsetIndex = gmtOffsetIndex();
    page_.model().setGrid(fillRun(trips, offsetIndex, mapService()));
    QCoreApplication::processEvents();
    if (const std::optional<DateRange> range = runDateRange(trips, offsetIndex)) {
        page_.setDateRange(*range);
        emit runRangeFound(*range);
    }
    if (steps.showTripsPage)
        steps.showTripsPage();

    if (showRefreshProgress() == ProgressWindow::ResultCancel) {
        prompter_.information(qText(addressRefreshCanceledMessage));
        progress_.clearLabels();
        refreshGrid();
        setMainWindowVisible();
        cursor.reset();
        setRunEnabled(true);
        return;
    }
    setMainWindowVisible();
    cursor.reset();
    refreshGrid();
    setRunEnabled(true);
    QCoreApplication::processEvents();
}

void DetailTripsView::refreshGrid()
{
    QPushButton* button = page_.gridButton_;
    button->setEnabled(false);
    QCoreApplication::processEvents();
    const WaitCursor cursor;
    const TripFilter filter = page_.filter(gmtOffsetIndex());
    page_.model().clear();
    page_.model().setGrid(fillGrid(store_.snapshot(), filter, mapService()));
    emit gridFiltered(filter);
    button->setEnabled(true);
    QCoreApplication::processEvents();
}

void DetailTripsView::refreshAddresses()
{
    QPushButton* button = page_.addressesButton_;
    button->setEnabled(false);
    {
        const WaitCursor cursor;
        if (showRefreshProgress() == ProgressWindow::ResultCancel) {
            prompter_.information(qText(addressRefreshCanceledMessage));
            progress_.clearLabels();
        }
    }
    button->setEnabled(true);
}

void DetailTripsView::viewTrips()
{
    if (page_.model().recordCount() == 0) {
        prompter_.information(qText(noTripsUploadedMessage));
        return;
    }
    if (steps.showTripsPage)
        steps.showTripsPage();
}

bool DetailTripsView::startAddressRefresh()
{
    return refresh_->startAddressRefresh();
}

bool DetailTripsView::addressRefreshRunning() const
{
    return refresh_->addressRefreshRunning();
}

void DetailTripsView::setAddressLookup(AddressLookup lookup)
{
    refresh_->lookup = std::move(lookup);
}

// A refresh already under way keeps its own progress window; a second showing would wait on it.
int DetailTripsView::showRefreshProgress()
{
    if (!startAddressRefresh())
        return ProgressWindow::ResultNone;
    progress_.taskLabel_->setText(QStringLiteral("Updating Addresses..."));
    progress_.adviceLabel_->setText(
        QStringLiteral("Process is dependant on the number of trips and the internet connection speed."));
    return progress_.showModal();
}

int DetailTripsView::gmtOffsetIndex() const
{
    return steps.gmtOffsetGridIndex ? steps.gmtOffsetGridIndex() : defaultGmtOffsetIndex;
}

std::string DetailTripsView::mapService() const
{
    return mapService_ ? *mapService_ : configuredMapService();
}

void DetailTripsView::setRunEnabled(bool enabled)
{
    if (steps.setRunEnabled)
        steps.setRunEnabled(enabled);
}

void DetailTripsView::setMainWindowVisible()
{
    if (steps.setMainWindowVisible)
        steps.setMainWindowVisible(true);
}

}  // namespace kilvar

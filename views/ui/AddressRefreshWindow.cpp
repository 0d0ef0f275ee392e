#include "views/ui/AddressRefreshWindow.h"

#include "common/ui/ProgressWindow.h"
#include "common/ui/Prompter.h"
#include "views/Geocoder.h"
#include "views/ui/DetailTripsModel.h"

#include <QCoreApplication>
#include <QLabel>
#include <QTimer>

namespace kilvar {

namespace {

class WindowSurface final : public AddressRefreshSurface {
public:
    WindowSurface(ProgressWindow& progress, DetailTripsModel& model) : progress_(progress), model_(model) {}

    void setLabel(Label label, std::string_view text) override
    {
        labelOf(label)->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    void showAddress(std::size_t storeIndex, AddressField field, std::string_view address) override
    {
        model_.showAddress(storeIndex, field, address);
    }
    void processEvents() override { QCoreApplication::processEvents(); }
    bool cancelRequested() override { return progress_.modalResult() == ProgressWindow::ResultCancel; }

private:
    QLabel* labelOf(Label label) const
    {
        switch (label) {
        case Label::LabelOf:
            return progress_.ofLabel_;
        case Label::LabelTotalAddresses:
            return progress_.totalLabel_;
        case Label::LabelIndexCount:
            return progress_.countLabel_;
        case Label::LabelUpdateType:
            return progress_.taskLabel_;
        case Label::LabelDisclaimer:
            break;
        }
        return progress_.adviceLabel_;
    }

    ProgressWindow& progress_;
    DetailTripsModel& model_;
};

}  // namespace

AddressRefreshWindow::AddressRefreshWindow(DownloadManager& store, DetailTripsModel& model,
                                           Prompter& prompter, ProgressWindow& progress, QObject* parent)
    : QObject(parent), store_(store), model_(model), prompter_(prompter), progress_(progress)
{}

bool AddressRefreshWindow::startAddressRefresh()
{
    if (addressRefreshRunning_)
        return false;
    addressRefreshRunning_ = true;
    QTimer::singleShot(0, this, &AddressRefreshWindow::runInWindow);
    return true;
}

void AddressRefreshWindow::runInWindow()
{
    lastResult_ = runAddressRefresh();
    progress_.clearLabels();
    progress_.setModalResult(ProgressWindow::ResultOk);
    addressRefreshRunning_ = false;
    emit refreshEnded();
}

AddressRefreshResult AddressRefreshWindow::runAddressRefresh()
{
    WindowSurface surface(progress_, model_);
    const std::filesystem::path dataFile = dataFilePath ? dataFilePath() : std::filesystem::path();
    AddressRefresh refresh(store_, dataFile, lookupOffThread(), waiter_, surface);
    AddressRefreshResult result = refresh.run();
    if (result.ending == AddressRefreshResult::Ending::cancelled)
        prompter_.information(QString::fromStdString(result.message));
    if (!result.writeStatus.ok())
        prompter_.error(QString::fromStdString(result.writeStatus.message()) +
                        QStringLiteral(" The addresses found are shown; press Addresses to write them to the "
                                       "data file again."));
    return result;
}

AddressLookup AddressRefreshWindow::lookupOffThread() const
{
    AddressLookup blocking = lookup;
    if (!blocking) {
        blocking = [host = configuredGeocodeHost()](const GpsCoordinate& point) {
            return lookupAddress(point, host);
        };
    }
    return [blocking](const GpsCoordinate& point) { return callOffThread([&] { return blocking(point); }); };
}

}  // namespace kilvar

#pragma once

#include "common/ui/ProgressWindow.h"
#include "sync/DataFile.h"
#include "sync/DownloadManager.h"
#include "tests/support/DataFiles.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Widgets.h"
#include "tests/viewsui/FakePrompter.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"
#include "views/ui/DetailTripsView.h"

#include <QMetaObject>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kilvar::test {

inline DateTime at(int month, int day, int hour, int minute = 0)
{
    return *encodeDateTime(2013, month, day, hour, minute);
}

// A trip whose points tell its number: latitude 10 + id at the start, 20 + id at the end.
inline Trip numberedTrip(std::int32_t id, std::uint8_t type = Work)
{
    Trip trip;
    trip.id = id;
    trip.carId = 1;
    trip.tripType = type;
    trip.distance = 10 + id;
    trip.startTime = at(3, 4, 8) + id;
    trip.endTime = trip.startTime + 0.05;
    trip.startPosition = {1, 0, 1, static_cast<std::uint32_t>(100 * id)};
    trip.endPosition = {1, 0, 2, static_cast<std::uint32_t>(100 * id + 1)};
    trip.coordinates = {{10.0 + id, -100.5}, {15.0 + id, -100.25}, {20.0 + id, -100.0}};
    return trip;
}

// The trips page with its handlers over a store of its own, a recording prompter and a data file
// in a temporary folder; the fixture stands in for the main window.
class TripsPage : public ::testing::Test, public DetailTripsView::Host {
protected:
    TripsPage()
    {
        view.setMapService("http://maps.test");
        page.resize(1100, 700);
    }

    void setRunEnabled(bool enabled) override { runEnabled.push_back(enabled); }
    void showMainWindow() override { ++mainWindowShown; }
    void showTripsPage() override { ++tripsPageShown; }
    int gmtOffsetGridIndex() const override { return gmtOffsetIndex; }
    std::filesystem::path tripsDataFile() const override { return dataFile; }

    template <typename Widget> Widget& pageWidget(const char* name)
    {
        return widgetNamed<Widget>(page, name);
    }
    QPushButton& cancelButton() { return widgetNamed<QPushButton>(progress, "CancelButton"); }

    DetailTripsModel& model() { return page.model(); }

    // The data file the store's trips were loaded from.
    void storeInDataFile() { ASSERT_TRUE(writeDataFile(folder / "12345.dat", store.snapshot()).ok()); }

    // The text of a cell of the row listing the trip at this store index; empty when not listed.
    QString cellOf(std::size_t storeIndex, int column)
    {
        const std::optional<std::size_t> record = model().grid().recordOfStoreIndex(storeIndex);
        if (!record)
            return {};
        return model().index(model().displayRowOf(*record), column).data().toString();
    }

    // Runs on the user-interface thread from a lookup's own thread, while the window waits.
    void onWindowThread(const std::function<void()>& action)
    {
        QMetaObject::invokeMethod(&page, action, Qt::BlockingQueuedConnection);
    }

    TempFolder folder;
    std::filesystem::path dataFile = folder / "12345.dat";  // where the trips page writes addresses
    DownloadManager store;
    FakePrompter prompter;
    ProgressWindow progress;
    DetailTripsPage page;
    DetailTripsView view{page, store, prompter, progress, *this};
    std::vector<bool> runEnabled;
    int mainWindowShown = 0;
    int tripsPageShown = 0;
    int gmtOffsetIndex = 12;
};

}  // namespace kilvar::test

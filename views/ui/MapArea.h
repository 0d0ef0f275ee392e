#pragma once

#include "sync/Trip.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QLabel;
class QStackedLayout;
class QWebEngineView;

namespace kilvar {

class RouteSketch;

// What the map area is asked to show: a trip's map link and what it knows of the trip without
// the map service.
struct MapTrip {
    std::int32_t id = 0;
    QString link;  // empty for a trip of fewer than two points
    std::vector<GpsCoordinate> points;
    QString startAddress;
    QString endAddress;
    bool hidden = false;  // PersonalHidden: its places are withheld, it has no map
};

// The map area under the trips grid (MapImage, WebBrowser1): a placeholder picture until a
// requested map has loaded, then the web view. Where there is no map to show (a private trip, a
// trip without a route, a map service out of reach) a plain notice says why, over the trip's
// points drawn as a line when it has them. The web view is created on first use, so that the
// program starts without loading the browser engine.
class MapArea : public QWidget {
    Q_OBJECT

public:
    explicit MapArea(QWidget* parent = nullptr);

    // Hands the trip's link to the web view and sets mapRequested; a trip without a map gets the
    // notice at once.
    void openTrip(const MapTrip& trip);
    // Back to the placeholder picture; the web view keeps its page.
    void showPlaceholder();

    bool mapRequested() const { return mapRequested_; }
    bool webViewShown() const;
    bool noticeShown() const;
    QString noticeText() const;
    // The link last handed to the web view.
    const QString& requestedLink() const { return requestedLink_; }

    QWidget* placeholder_ = nullptr;
    QWebEngineView* webView_ = nullptr;  // null until the first map

signals:
    // A requested page has loaded and the web view now fills the area; or it could not be loaded
    // and the notice shows instead (loaded false).
    void mapShown(bool loaded);

private:
    void createWebView();
    void pageLoaded(bool loaded);
    void showNotice(const QString& text, bool withRoute);

    QStackedLayout* stack_ = nullptr;
    QWidget* notice_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QLabel* placesText_ = nullptr;
    RouteSketch* sketch_ = nullptr;
    bool mapRequested_ = false;
    QString requestedLink_;
    MapTrip trip_;
};

}  // namespace kilvar

/*
 * Shows one trip's map in a stacked layout, or a notice explaining why there is no map. The stack
 * holds a placeholder picture, a notice page and, once the first map is requested, a web view.
 * openTrip picks the page. A private trip or a trip without a link gets the notice at once.
 * Otherwise the link is loaded and mapRequested_ is set, and the page's loadingChanged handler
 * calls pageLoaded. pageLoaded either shows the web view or falls back to the notice with the
 * route sketch, then emits mapShown. trip_ keeps the last opened trip so that a later notice can
 * name it and draw its points.
 */
#include "views/ui/MapArea.h"

#include "common/ui/ReadableColour.h"
#include "views/DetailTrips.h"
#include "views/ui/MapGraphics.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kilvar {

namespace {

// The picture shown until a map has loaded: a faint street grid in the palette's colours, so
// that it sits quietly in a light and in a dark window.
class MapPlaceholder : public QWidget {
public:
    explicit MapPlaceholder(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("MapImage"));
        setMinimumHeight(120);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPalette colours = palette();
        // The ground mixes the Base and Window colours, so it follows a light or a dark palette.
        const QColor ground =
            mixedColour(colours.color(QPalette::Base), colours.color(QPalette::Window), 0.5);
        painter.fillRect(rect(), ground);
        painter.setPen(QPen(mixedColour(ground, colours.color(QPalette::Text), 0.08), 6));
        // With a block of 90, vertical lines start at x 45 and repeat every 90, each slanting 30
        // px to the right over the full height. Horizontal lines start at y 30 and drop 22 px
        // across the width, since 90 / 4 rounds down to 22.
        constexpr int block = 90;
        for (int x = block / 2; x < width(); x += block)
            painter.drawLine(x, 0, x + block / 3, height());
        for (int y = block / 3; y < height(); y += block)
            painter.drawLine(0, y, width(), y + block / 4);
        painter.setPen(QPen(mixedColour(ground, colours.color(QPalette::Highlight), 0.3), 9));
        // A thicker highlight line runs from two thirds down on the left to one third down on the
        // right, standing in for a route.
        painter.drawLine(0, height() * 2 / 3, width(), height() / 3);
        painter.setPen(readableColour(colours.color(QPalette::PlaceholderText), colours));
        painter.drawText(rect(), Qt::AlignCenter, tr("Map It shows the route of a trip here."));
    }
};

// Gives the caption followed by the coordinate text, or the caption, the address and the
// coordinates in brackets when there is an address.
QString placeText(const QString& caption, const QString& address, const GpsCoordinate& point)
{
    const QString position = QString::fromStdString(coordinateText(point));
    return address.isEmpty() ? caption + position
                             : caption + address + QStringLiteral(" (") + position + u')';
}

}  // namespace

// The trip's points as a line on a blank canvas, north up, so that the shape of the drive is seen
// without the map service.
class RouteSketch : public QWidget {
public:
    explicit RouteSketch(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("RouteSketch"));
        setMinimumHeight(40);
    }

    void setPoints(std::vector<GpsCoordinate> points)
    {
        points_ = std::move(points);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // With no points nothing is drawn; placed() also relies on at least one point being
        // present.
        if (points_.empty())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The line is fitted into the widget inset by 16 px left and right and 12 px top and
        // bottom, so the end markers are not clipped.
        const std::vector<QPointF> line = placed(QRectF(rect()).adjusted(16, 12, -16, -12));
        // A single point gives a path with no segments; both end markers then sit on the same
        // spot.
        QPainterPath path(line.front());
        for (std::size_t i = 1; i < line.size(); ++i)
            path.lineTo(line[i]);
        painter.setPen(
            QPen(palette().color(QPalette::Highlight), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(path);
        drawEnd(painter, line.front(), QColor(0x2e, 0x9e, 0x44));
        // The end marker is drawn after the start marker, so it lies on top when the trip ends
        // where it began.
        drawEnd(painter, line.back(), QColor(0xd0, 0x35, 0x2b));
    }

private:
    void drawEnd(QPainter& painter, const QPointF& at, const QColor& colour) const
    {
        painter.setPen(QPen(palette().color(QPalette::Base), 2));
        painter.setBrush(colour);
        painter.drawEllipse(at, 6, 6);
    }

    // Longitudes shrink with the cosine of the latitude, as on a map; the drawing keeps its shape
    // and is centred in the area.
    std::vector<QPointF> placed(const QRectF& area) const
    {
        double sumLatitude = 0;
        for (const GpsCoordinate& point : points_)
            sumLatitude += point.latitude;
        // Uses the cosine of the mean latitude in radians. At a mean latitude of 60°, the factor
        // is 0.5, so one degree of longitude spans half the width of one degree of latitude.
        const double shrink =
            std::cos(sumLatitude / static_cast<double>(points_.size()) * std::numbers::pi / 180);
        std::vector<QPointF> projected;
        projected.reserve(points_.size());
        for (const GpsCoordinate& point : points_)
            projected.emplace_back(point.longitude * shrink, -point.latitude);
        double left = projected.front().x();
        double right = left;
        double top = projected.front().y();
        double bottom = top;
        for (const QPointF& point : projected) {
            left = std::min(left, point.x());
            right = std::max(right, point.x());
            top = std::min(top, point.y());
            bottom = std::max(bottom, point.y());
        }
        const double spanX = right - left;
        const double spanY = bottom - top;
        // The smaller fit scale keeps the aspect ratio. For spans of 0.02 by 0.01 in a 200 by 100
        // area, both fits are 10000. A zero span takes 1e12 so the other axis decides.
        const double scale =
            std::min(spanX > 0 ? area.width() / spanX : 1e12, spanY > 0 ? area.height() / spanY : 1e12);
        // If both spans are zero, every point is the same, the scale is left at 1e12 and becomes
        // 0, and all points land on the centre.
        const double usedScale = scale >= 1e12 ? 0 : scale;
        const QPointF centre = area.center();
        // Moves the centre of the bounding box to the centre of the area.
        for (QPointF& point : projected)
            point = centre + QPointF((point.x() - (left + right) / 2) * usedScale,
                                     (point.y() - (top + bottom) / 2) * usedScale);
        return projected;
    }

    std::vector<GpsCoordinate> points_;
};

// The placeholder is the first page added, so it is the one shown at start. The notice page comes
// second, and the web view is added only later.
MapArea::MapArea(QWidget* parent) : QWidget(parent)
{
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    placeholder_ = new MapPlaceholder(this);
    stack_->addWidget(placeholder_);

    notice_ = new QWidget(this);
    notice_->setObjectName(QStringLiteral("MapNotice"));
    // The notice page paints its own Base-coloured background instead of showing the placeholder
    // behind it.
    notice_->setAutoFillBackground(true);
    notice_->setBackgroundRole(QPalette::Base);
    auto* layout = new QVBoxLayout(notice_);
    layout->setContentsMargins(12, 8, 12, 8);
    noticeText_ = new QLabel(notice_);
    noticeText_->setObjectName(QStringLiteral("MapNoticeText"));
    noticeText_->setWordWrap(true);
    QFont bold = noticeText_->font();
    bold.setBold(true);
    noticeText_->setFont(bold);
    placesText_ = new QLabel(notice_);
    placesText_->setObjectName(QStringLiteral("MapNoticePlaces"));
    placesText_->setWordWrap(true);
    // The start and end text can be selected, so addresses and coordinates can be copied.
    placesText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sketch_ = new RouteSketch(notice_);
    layout->addWidget(noticeText_);
    layout->addWidget(placesText_);
    // The sketch takes a stretch of 1, so it gets all the height left under the two labels.
    layout->addWidget(sketch_, 1);
    stack_->addWidget(notice_);
}

void MapArea::createWebView()
{
    // The shared graphics context has to be made before the first web view exists.
    prepareMapGraphics();
    webView_ = new QWebEngineView(this);
    webView_->setObjectName(QStringLiteral("WebBrowser1"));
    // A page that cannot be loaded is told in the area's own words, not by the browser's page.
    webView_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    stack_->addWidget(webView_);
    // Adding the view does not change the current page, so this explicitly shows the placeholder,
    // replacing a notice left by an earlier trip while the first map loads.
    stack_->setCurrentWidget(placeholder_);
    // A load stopped by the next Map It is neither a map nor a failure.
    connect(webView_->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                // Only the succeeded and failed statuses lead anywhere; a started or stopped load
                // is ignored.
                if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
                    pageLoaded(true);
                else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus)
                    pageLoaded(false);
            });
}

void MapArea::openTrip(const MapTrip& trip)
{
    // The trip is kept so that a later load failure can name it and draw its points; the link is
    // recorded even for trips that never load.
    trip_ = trip;
    requestedLink_ = trip.link;
    if (trip.hidden) {
        // Clearing the flag makes pageLoaded ignore a load of an earlier trip that finishes while
        // this notice is shown.
        mapRequested_ = false;
        showNotice(tr("Trip %1 is private: the logger withheld its places, so it has no map.").arg(trip.id),
                   false);
        return;
    }
    if (trip.link.isEmpty()) {
        mapRequested_ = false;
        showNotice(tr("Trip %1 has fewer than two points: there is no route to show on a map.").arg(trip.id),
                   true);
        return;
    }
    // The view is made on the first trip that has a link. Later trips reuse it, and the area keeps
    // its current page until pageLoaded switches.
    if (webView_ == nullptr)
        createWebView();
    mapRequested_ = true;
    webView_->load(QUrl(trip.link));
}

void MapArea::showPlaceholder()
{
    stack_->setCurrentWidget(placeholder_);
}

bool MapArea::webViewShown() const
{
    // This is false before the first map, when no view exists.
    return webView_ != nullptr && stack_->currentWidget() == webView_;
}

bool MapArea::noticeShown() const
{
    return stack_->currentWidget() == notice_;
}

QString MapArea::noticeText() const
{
    return noticeText_->text();
}

void MapArea::showNotice(const QString& text, bool withRoute)
{
    noticeText_->setText(text);
    QStringList places;
    // Start and end lines appear only when the route is wanted and the trip has points.
    if (withRoute && !trip_.points.empty()) {
        places << placeText(tr("Start: "), trip_.startAddress, trip_.points.front());
        places << placeText(tr("End: "), trip_.endAddress, trip_.points.back());
    }
    placesText_->setText(places.join(u'\n'));
    // The places label is hidden when empty, so the notice leaves no blank gap.
    placesText_->setVisible(!places.isEmpty());
    // Passing an empty vector clears the sketch, so it paints nothing for a private trip.
    sketch_->setPoints(withRoute ? trip_.points : std::vector<GpsCoordinate>{});
    stack_->setCurrentWidget(notice_);
}

// A map that could not be loaded (no network, the service out of reach) leaves the trip drawn
// from its points, with what it is known by.
void MapArea::pageLoaded(bool loaded)
{
    // Loads that were not requested, or whose outcome was already handled, are ignored.
    if (!mapRequested_)
        return;
    // The flag is cleared first, so each request yields exactly one outcome and one mapShown.
    mapRequested_ = false;
    if (loaded)
        stack_->setCurrentWidget(webView_);
    else
        showNotice(tr("The map needs a network connection, and the map service could not be reached. Trip %1 "
                      "is drawn from its points below.")
                       .arg(trip_.id),
                   true);
    // The signal is emitted for both outcomes; false means the notice is showing.
    emit mapShown(loaded);
}

}  // namespace kilvar

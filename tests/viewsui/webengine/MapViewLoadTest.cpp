// Map It against a map service on a local HTTP server: the top row of a grid sorted by "No"
// descending opens entry 9, and the web view shows the page once it has loaded; a service out of
// reach leaves a notice and the trip's line.
#include "sync/DownloadManager.h"
#include "views/MapLinks.h"
#include "views/ui/DetailTripsDelegate.h"
#include "views/ui/DetailTripsModel.h"
#include "views/ui/DetailTripsPage.h"
#include "views/ui/MapArea.h"

#include <QLabel>
#include <QOpenGLContext>
#include <QSignalSpy>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace kilvar {
namespace {

// Answers every request with a small page and keeps the request lines.
class LocalMapServer {
public:
    LocalMapServer()
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
        });
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
    const QStringList& requestLines() const { return requestLines_; }

private:
    void answer(QTcpSocket* socket)
    {
        const QByteArray request = socket->readAll();
        requestLines_ << QString::fromLatin1(request.left(request.indexOf("\r\n")));
        const QByteArray body = "<html><body>route</body></html>";
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QStringList requestLines_;
};

TEST(MapView, MapItOnTheTopRowLoadsTheHighestTripsRoute)
{
    LocalMapServer server;
    DetailTripsPage page;
    page.resize(1100, 700);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(page.mapArea().webView_, nullptr);
    // The OpenGL context the browser engine shares is registered at start but made only at Map It
    // (where the platform has OpenGL at all).
    ASSERT_NE(QOpenGLContext::globalShareContext(), nullptr);
    EXPECT_FALSE(QOpenGLContext::globalShareContext()->isValid());

    std::vector<Trip> trips;
    for (std::int32_t id = 1; id <= 10; ++id) {
        Trip trip;
        trip.id = id;
        trip.tripType = Work;
        trip.coordinates = {{10.0 + id, -100.5}, {15.0 + id, -100.25}, {20.0 + id, -100.0}};
        trips.push_back(trip);
    }
    DownloadManager store;
    for (const Trip& trip : trips)
        store.append(trip);
    page.model().setTripStore(&store);
    page.model().setGrid(fillRun(trips, 12, server.address()));
    const std::string entry9 = buildMapLink(trips[9].coordinates, server.address());

    // The trips view opens the map of the row whose Map It was clicked.
    QObject::connect(&page, &DetailTripsPage::mapItClicked, &page, &DetailTripsPage::openMapOfRow);
    QTableView* table = page.findChild<QTableView*>(QStringLiteral("DetailTripMapTable"));
    ASSERT_NE(table, nullptr);
    const QRect cell = table->visualRect(page.model().index(0, DetailTripsModel::MapLinkColumn));
    const QRect button = DetailTripsDelegate::mapItButtonRect(cell, table->font());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button.center());

    MapArea& map = page.mapArea();
    EXPECT_EQ(map.requestedLink().toStdString(), entry9);
    EXPECT_TRUE(map.mapRequested());
    EXPECT_FALSE(map.webViewShown());
    QSignalSpy shown(&map, &MapArea::mapShown);
    ASSERT_TRUE(shown.wait(60000));
    EXPECT_TRUE(shown[0][0].toBool());
    EXPECT_TRUE(map.webViewShown());
    EXPECT_FALSE(map.mapRequested());
    ASSERT_FALSE(server.requestLines().isEmpty());
    const std::string path = entry9.substr(server.address().size());
    EXPECT_EQ(server.requestLines()[0].toStdString(), "GET " + path + " HTTP/1.1");
    EXPECT_EQ(path, "/maps?saddr=20.000000,-100.500000&daddr=25.000000,-100.250000+to:30.000000,-100.000000");
}

// Without a network (here: nothing listens where the map service should be) the area says so in
// its own words instead of the browser's error page, and draws the trip from its points.
TEST(MapView, AMapServiceOutOfReachLeavesANoticeAndTheTripsLine)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const std::string service = "http://127.0.0.1:" + std::to_string(closed.serverPort());
    closed.close();

    MapArea map;
    map.resize(600, 300);
    map.show();
    MapTrip trip;
    trip.id = 7;
    trip.points = {{47.606209, -122.332071}, {47.62, -122.35}, {47.65, -122.30}};
    trip.link = QString::fromStdString(buildMapLink(trip.points, service));
    trip.startAddress = QStringLiteral("Pike Street/ Seattle");
    QSignalSpy shown(&map, &MapArea::mapShown);
    map.openTrip(trip);
    ASSERT_TRUE(shown.wait(60000));
    EXPECT_FALSE(shown[0][0].toBool());
    EXPECT_TRUE(map.noticeShown());
    EXPECT_FALSE(map.webViewShown());
    EXPECT_EQ(map.noticeText(),
              QStringLiteral("The map needs a network connection, and the map service could not "
                             "be reached. Trip 7 is drawn from its points below."));
    EXPECT_EQ(
        map.findChild<QLabel*>(QStringLiteral("MapNoticePlaces"))->text(),
        QStringLiteral("Start: Pike Street/ Seattle (47.606209, -122.332071)\nEnd: 47.650000, -122.300000"));
}

}  // namespace
}  // namespace kilvar

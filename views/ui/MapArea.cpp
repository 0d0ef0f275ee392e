#include "views/ui/MapArea.h"

#include "views/ui/MapGraphics.h"

#include <QPainter>
#include <QStackedLayout>
#include <QUrl>
#include <QWebEngineView>

namespace kilvar {

namespace {

// The picture shown until a map has loaded: a faint street grid.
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
        painter.fillRect(rect(), QColor(0xee, 0xf2, 0xe6));
        painter.setPen(QPen(QColor(0xff, 0xff, 0xff), 6));
        constexpr int block = 90;
        for (int x = block / 2; x < width(); x += block)
            painter.drawLine(x, 0, x + block / 3, height());
        for (int y = block / 3; y < height(); y += block)
            painter.drawLine(0, y, width(), y + block / 4);
        painter.setPen(QPen(QColor(0xf6, 0xcf, 0x65), 9));
        painter.drawLine(0, height() * 2 / 3, width(), height() / 3);
        painter.setPen(QColor(0x5a, 0x6b, 0x7d));
        painter.drawText(rect(), Qt::AlignCenter, tr("Map It shows the route of a trip here."));
    }
};

}  // namespace

MapArea::MapArea(QWidget* parent) : QWidget(parent)
{
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    placeholder_ = new MapPlaceholder(this);
    stack_->addWidget(placeholder_);
}

void MapArea::createWebView()
{
    prepareMapGraphics();
    webView_ = new QWebEngineView(this);
    webView_->setObjectName(QStringLiteral("WebBrowser1"));
    stack_->addWidget(webView_);
    stack_->setCurrentWidget(placeholder_);
    connect(webView_, &QWebEngineView::loadFinished, this, &MapArea::pageLoaded);
}

void MapArea::openLink(const QString& link)
{
    if (webView_ == nullptr)
        createWebView();
    requestedLink_ = link;
    mapRequested_ = true;
    webView_->load(link.isEmpty() ? QUrl(QStringLiteral("about:blank")) : QUrl(link));
}

void MapArea::showPlaceholder()
{
    stack_->setCurrentWidget(placeholder_);
}

bool MapArea::webViewShown() const
{
    return webView_ != nullptr && stack_->currentWidget() == webView_;
}

// Whatever the page turned out to be, even the web view's own error page, is shown: it tells the
// user more than the placeholder.
void MapArea::pageLoaded(bool loaded)
{
    if (mapRequested_) {
        stack_->setCurrentWidget(webView_);
        mapRequested_ = false;
        emit mapShown(loaded);
        return;
    }
    mapRequested_ = false;
}

}  // namespace kilvar

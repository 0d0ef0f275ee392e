#pragma once

#include <QString>
#include <QWidget>

class QStackedLayout;
class QWebEngineView;

namespace kilvar {

// The map area under the trips grid (MapImage, WebBrowser1): a placeholder picture until a
// requested map has loaded, then the web view. The web view is created on first use, so that the
// program starts without loading the browser engine.
class MapArea : public QWidget {
    Q_OBJECT

public:
    explicit MapArea(QWidget* parent = nullptr);

    // Hands the link to the web view (an empty link as an empty address) and sets mapRequested.
    void openLink(const QString& link);
    // Back to the placeholder picture; the web view keeps its page.
    void showPlaceholder();

    bool mapRequested() const { return mapRequested_; }
    bool webViewShown() const;
    // The link last handed to the web view.
    const QString& requestedLink() const { return requestedLink_; }

    QWidget* placeholder_ = nullptr;
    QWebEngineView* webView_ = nullptr;  // null until the first Map It

signals:
    // A requested page has loaded and the web view now fills the area.
    void mapShown(bool loaded);

private:
    void createWebView();
    void pageLoaded(bool loaded);

    QStackedLayout* stack_ = nullptr;
    bool mapRequested_ = false;
    QString requestedLink_;
};

}  // namespace kilvar

#pragma once

#include <QColor>
#include <QStatusBar>

class QLabel;

namespace kilvar {

// The main window's status bar (dxStatusBar1): panel 0 the connection state on its colour, panel 1
// the serial number, both kept in view at the right; panel 2 free, where the toolbar's hints show.
class StatusBar : public QStatusBar {
    Q_OBJECT

public:
    static const QColor yellow;
    static const QColor lime;

    explicit StatusBar(QWidget* parent = nullptr);

    // Changes the text of a panel and leaves its colour.
    void setPanelText(int panel, const QString& text);
    void setPanelColour(int panel, const QColor& colour);
    QString panelText(int panel) const;
    QColor panelColour(int panel) const;

    // "Connected" on lime, as at start-up and on arrival of the logger.
    void showConnected();
    // "Disconnected" on yellow: the logger is gone.
    void showDisconnected();
    // The one-line outcome of the last long task, in the free panel; its tooltip holds it whole
    // when the window is too narrow.
    void showOutcome(const QString& text);
    void setConnectionText(const QString& text) { setPanelText(0, text); }
    void setSerialText(const QString& text) { setPanelText(1, text); }

private:
    QLabel* panels_[3]{};
    QColor colours_[3];
};

}  // namespace kilvar

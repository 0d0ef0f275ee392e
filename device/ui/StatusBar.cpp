#include "device/ui/StatusBar.h"

#include <QLabel>

namespace kilvar {

const QColor StatusBar::yellow = QColor(0xff, 0xff, 0x00);
const QColor StatusBar::lime = QColor(0x00, 0xff, 0x00);

namespace {

constexpr int panelWidths[3] = {70, 115, 0};

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("dxStatusBar1"));
    setSizeGripEnabled(true);
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("dxStatusBar1Panel%1").arg(i));
        label->setContentsMargins(8, 2, 8, 2);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (panelWidths[i] > 0)
            label->setMinimumWidth(panelWidths[i]);
        panels_[i] = label;
    }
    // The connection state and the serial number stay in view while a hint shows: the hints take the
    // free panel's place on the left.
    // A long outcome line is cut at the window's edge instead of widening the window.
    panels_[2]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(panels_[2], 1);
    addPermanentWidget(panels_[0]);
    addPermanentWidget(panels_[1]);
    showDisconnected();
    setPanelText(1, QStringLiteral("Serial No:"));
}

void StatusBar::setPanelText(int panel, const QString& text)
{
    panels_[panel]->setText(text);
}

void StatusBar::setPanelColour(int panel, const QColor& colour)
{
    colours_[panel] = colour;
    if (!colour.isValid()) {
        panels_[panel]->setStyleSheet({});
        return;
    }
    panels_[panel]->setStyleSheet(
        QStringLiteral("QLabel { background-color: %1; color: #000000; border-radius: 3px; }")
            .arg(colour.name()));
}

QString StatusBar::panelText(int panel) const
{
    return panels_[panel]->text();
}

QColor StatusBar::panelColour(int panel) const
{
    return colours_[panel];
}

void StatusBar::showConnected()
{
    setPanelText(0, QStringLiteral("Connected"));
    setPanelColour(0, lime);
}

void StatusBar::showOutcome(const QString& text)
{
    setPanelText(2, text);
    panels_[2]->setToolTip(text);
}

void StatusBar::showDisconnected()
{
    setPanelText(0, QStringLiteral("Disconnected"));
    setPanelColour(0, yellow);
}

}  // namespace kilvar

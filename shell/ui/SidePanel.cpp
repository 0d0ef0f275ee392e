#include "shell/ui/SidePanel.h"

#include "shell/ui/CategoryPanel.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kilvar {

namespace {

QLabel* placeholder(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

SidePanel::SidePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SidePanelLeft"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    CarSettingsPanel = new CategoryPanel(QStringLiteral("Time / Car Settings"), this);
    CarSettingsPanel->setObjectName(QStringLiteral("CarSettingsPanel"));
    CarSettingsPanel->contentLayout()->addWidget(
        placeholder(QStringLiteral("The cars and the time zone of the connected logger."), CarSettingsPanel));
    CarSettingsPanel->setContentHeight(carPanelHeight);

    WorkSchedulePanel = new CategoryPanel(QStringLiteral("Mile Tracking Settings"), this);
    WorkSchedulePanel->setObjectName(QStringLiteral("WorkSchedulePanel"));
    WorkSchedulePanel->setVisible(false);

    ReportSettingsPanel = new CategoryPanel(QStringLiteral("Print Report Settings"), this);
    ReportSettingsPanel->setObjectName(QStringLiteral("ReportSettingsPanel"));
    ReportSettingsPanel->contentLayout()->addWidget(
        placeholder(QStringLiteral("Report period and odometer readings."), ReportSettingsPanel));

    for (CategoryPanel* panel : {CarSettingsPanel, WorkSchedulePanel, ReportSettingsPanel}) {
        layout->addWidget(panel);
        connect(panel, &CategoryPanel::expandedChanged, this, [this, panel](bool expanded) {
            if (expanded)
                expandOnly(panel);
        });
    }
    layout->addStretch(1);
    setPanelWidth(openWidth);
}

void SidePanel::setPanelWidth(int width)
{
    panelWidth_ = width;
    setFixedWidth(width);
    setVisible(width > 0);
    emit widthChanged(width);
}

void SidePanel::collapseAll()
{
    for (CategoryPanel* panel : {CarSettingsPanel, WorkSchedulePanel, ReportSettingsPanel})
        panel->setExpanded(false);
}

void SidePanel::expandOnly(CategoryPanel* panel)
{
    for (CategoryPanel* other : {CarSettingsPanel, WorkSchedulePanel, ReportSettingsPanel})
        if (other != panel)
            other->setExpanded(false);
    panel->setExpanded(true);
}

}  // namespace kilvar

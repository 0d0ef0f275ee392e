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

    carSettingsPanel_ = new CategoryPanel(QStringLiteral("Time / Car Settings"), this);
    carSettingsPanel_->setObjectName(QStringLiteral("CarSettingsPanel"));
    carSettingsPanel_->contentLayout()->addWidget(placeholder(
        QStringLiteral("The cars and the time zone of the connected logger."), carSettingsPanel_));
    carSettingsPanel_->setContentHeight(carPanelHeight);

    workSchedulePanel_ = new CategoryPanel(QStringLiteral("Mile Tracking Settings"), this);
    workSchedulePanel_->setObjectName(QStringLiteral("WorkSchedulePanel"));
    workSchedulePanel_->setVisible(false);

    reportSettingsPanel_ = new CategoryPanel(QStringLiteral("Print Report Settings"), this);
    reportSettingsPanel_->setObjectName(QStringLiteral("ReportSettingsPanel"));

    for (CategoryPanel* panel : {carSettingsPanel_, workSchedulePanel_, reportSettingsPanel_}) {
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
    for (CategoryPanel* panel : {carSettingsPanel_, workSchedulePanel_, reportSettingsPanel_})
        panel->setExpanded(false);
}

void SidePanel::expandOnly(CategoryPanel* panel)
{
    for (CategoryPanel* other : {carSettingsPanel_, workSchedulePanel_, reportSettingsPanel_})
        if (other != panel)
            other->setExpanded(false);
    panel->setExpanded(true);
}

}  // namespace kilvar

/*
 * Builds the left side panel as a scrolling column of three collapsible category panels. panels_
 * is indexed by the Category value, so its order must match the enum. When a panel expands, the
 * others are collapsed before expandedChanged is re-emitted with that panel's category. setContent
 * swaps a placeholder for a real editor, and setPanelWidth hides the whole panel at width zero.
 */
#include "shell/ui/SidePanel.h"

#include "common/ui/PageParts.h"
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
    // The placeholder palette role draws the text in the style's hint colour.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

}  // namespace

SidePanel::SidePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("SidePanelLeft"));
    setAutoFillBackground(true);
    QWidget* panels = scrollingContent(*this, QStringLiteral("sidePanel"), false);
    auto* layout = new QVBoxLayout(panels);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);

    auto* carSettings = new CategoryPanel(QStringLiteral("Time / Car Settings"), panels);
    carSettings->setObjectName(QStringLiteral("CarSettingsPanel"));
    carSettings->contentLayout()->addWidget(
        placeholder(QStringLiteral("The cars and the time zone of the connected logger."), carSettings));
    carSettings->setContentHeight(carPanelHeight);

    auto* mileTracking = new CategoryPanel(QStringLiteral("Mile Tracking Settings"), panels);
    mileTracking->setObjectName(QStringLiteral("WorkSchedulePanel"));
    // The mile tracking panel is created and counted in panels_ but starts hidden and has no
    // content.
    mileTracking->setVisible(false);

    auto* reportSettings = new CategoryPanel(QStringLiteral("Print Report Settings"), panels);
    reportSettings->setObjectName(QStringLiteral("ReportSettingsPanel"));
    reportSettings->contentLayout()->addWidget(
        placeholder(QStringLiteral("Report period and odometer readings."), reportSettings));

    // The order here must match the Category values used to index panels_.
    panels_ = {carSettings, mileTracking, reportSettings};
    for (const Category category :
         {Category::carSettings, Category::mileTracking, Category::reportSettings}) {
        CategoryPanel* categoryPanel = panel(category);
        layout->addWidget(categoryPanel);
        // A panel that expands collapses the others first, then listeners hear of the change; a
        // collapse is passed on by itself.
        connect(categoryPanel, &CategoryPanel::expandedChanged, this, [this, category](bool expanded) {
            if (expanded)
                expandOnly(category);
            emit expandedChanged(category, expanded);
        });
    }
    layout->addStretch(1);
    setPanelWidth(openWidth);
}

CategoryPanel* SidePanel::panel(Category category) const
{
    return panels_[static_cast<std::size_t>(category)];
}

void SidePanel::setPanelWidth(int width)
{
    panelWidth_ = width;
    setFixedWidth(width);
    // A width of 0 hides the panel; any positive width shows it at exactly that width.
    setVisible(width > 0);
    emit widthChanged(width);
}

void SidePanel::collapseAll()
{
    for (CategoryPanel* categoryPanel : panels_)
        categoryPanel->setExpanded(false);
}

void SidePanel::expandOnly(Category category)
{
    for (CategoryPanel* other : panels_)
        if (other != panel(category))
            other->setExpanded(false);
    panel(category)->setExpanded(true);
}

void SidePanel::collapse(Category category)
{
    panel(category)->setExpanded(false);
}

bool SidePanel::isExpanded(Category category) const
{
    return panel(category)->isExpanded();
}

void SidePanel::setCategoryEnabled(Category category, bool enabled)
{
    panel(category)->setEnabled(enabled);
}

bool SidePanel::isCategoryEnabled(Category category) const
{
    return panel(category)->isEnabled();
}

void SidePanel::setCarPanelHeight(int height)
{
    panel(Category::carSettings)->setContentHeight(height);
}

void SidePanel::setContent(Category category, QWidget* editor)
{
    QLayout* content = panel(category)->contentLayout();
    // Every item in the content layout is removed and its widget deleted, placeholder included, so
    // an editor set earlier is destroyed when another one replaces it.
    while (QLayoutItem* item = content->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    content->addWidget(editor);
}

}  // namespace kilvar

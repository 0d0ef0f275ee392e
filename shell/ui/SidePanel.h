#pragma once

#include <QWidget>

#include <array>

namespace kilvar {

class CategoryPanel;

// The side panel (SidePanelLeft): the collapsible panel on the left of the main window with its
// three category panels; expanding one collapses the other two.
class SidePanel : public QWidget {
    Q_OBJECT

public:
    enum class Category {
        carSettings,     // "Time / Car Settings" (CarSettingsPanel)
        mileTracking,    // "Mile Tracking Settings" (WorkSchedulePanel), never shown in this version
        reportSettings,  // "Print Report Settings" (ReportSettingsPanel)
    };

    static constexpr int openWidth = 298;
    static constexpr int carPanelHeight = 142;
    static constexpr int carPanelEditHeight = 272;

    explicit SidePanel(QWidget* parent = nullptr);

    // Open when at least 2 pixels wide.
    bool isOpen() const { return panelWidth_ >= 2; }
    int panelWidth() const { return panelWidth_; }
    void setPanelWidth(int width);

    void collapseAll();
    // Expands the category and collapses the other two.
    void expandOnly(Category category);
    void collapse(Category category);
    bool isExpanded(Category category) const;
    void setCategoryEnabled(Category category, bool enabled);
    bool isCategoryEnabled(Category category) const;
    // The car panel's height: carPanelHeight normally, carPanelEditHeight while a car is edited.
    void setCarPanelHeight(int height);
    // Puts the category's editor in place of what it showed before.
    void setContent(Category category, QWidget* editor);

signals:
    void widthChanged(int width);
    void expandedChanged(Category category, bool expanded);

private:
    CategoryPanel* panel(Category category) const;

    std::array<CategoryPanel*, 3> panels_{};
    int panelWidth_ = openWidth;
};

}  // namespace kilvar

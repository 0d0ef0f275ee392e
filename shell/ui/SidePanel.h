#pragma once

#include <QWidget>

namespace kilvar {

class CategoryPanel;

// The side panel (SidePanelLeft): the collapsible panel on the left of the main window with its
// three category panels; expanding one collapses the other two.
class SidePanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int openWidth = 298;
    static constexpr int carPanelHeight = 142;
    static constexpr int carPanelEditHeight = 272;

    explicit SidePanel(QWidget* parent = nullptr);

    // Open when at least 2 pixels wide.
    bool isOpen() const { return panelWidth_ >= 2; }
    int panelWidth() const { return panelWidth_; }
    void setPanelWidth(int width);
    void collapseAll();
    // Expands the panel and collapses the other two.
    void expandOnly(CategoryPanel* panel);

    CategoryPanel* carSettingsPanel_ = nullptr;
    CategoryPanel* workSchedulePanel_ = nullptr;
    CategoryPanel* reportSettingsPanel_ = nullptr;

signals:
    void widthChanged(int width);

private:
    int panelWidth_ = openWidth;
};

}  // namespace kilvar

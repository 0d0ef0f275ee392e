#pragma once

#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace kilvar {

// A category panel of the side panel: a caption bar that expands and collapses its content.
class CategoryPanel : public QWidget {
    Q_OBJECT

public:
    CategoryPanel(const QString& caption, QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    // The content's height while expanded, or what its editors need where that is more.
    void setContentHeight(int height);
    int contentHeight() const { return contentHeight_; }
    QString caption() const;
    QVBoxLayout* contentLayout() const { return contentLayout_; }

signals:
    void expandedChanged(bool expanded);

private:
    QToolButton* header_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentLayout_ = nullptr;
    bool expanded_ = true;
    int contentHeight_ = 0;
};

}  // namespace kilvar

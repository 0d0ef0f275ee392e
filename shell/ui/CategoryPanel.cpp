/*
 * Makes a collapsible section: a bold, checkable header button above a content widget, which
 * callers fill through contentLayout. Clicking the header and calling setExpanded both end in
 * setExpanded. That method swaps the arrow, shows or hides the content, and emits expandedChanged
 * once. setContentHeight records the height and applies it as the content's minimum height.
 */
#include "shell/ui/CategoryPanel.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace kilvar {

CategoryPanel::CategoryPanel(const QString& caption, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new QToolButton(this);
    header_->setObjectName(QStringLiteral("categoryHeader"));
    header_->setText(caption);
    header_->setCheckable(true);
    header_->setChecked(true);
    header_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    header_->setArrowType(Qt::DownArrow);
    header_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header_->setAutoRaise(true);
    QFont font = header_->font();
    font.setBold(true);
    header_->setFont(font);
    layout->addWidget(header_);

    content_ = new QWidget(this);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(12, 8, 12, 8);
    layout->addWidget(content_);

    connect(header_, &QToolButton::toggled, this, &CategoryPanel::setExpanded);
}

void CategoryPanel::setExpanded(bool expanded)
{
    if (expanded == expanded_)
        return;
    // expanded_ is updated before setChecked, so the toggled signal that setChecked fires
    // re-enters setExpanded, hits the equality check and returns without emitting a second time.
    expanded_ = expanded;
    header_->setChecked(expanded);
    header_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    content_->setVisible(expanded);
    emit expandedChanged(expanded);
}

// The content is at least this high, and higher where its editors need more (a large font).
void CategoryPanel::setContentHeight(int height)
{
    contentHeight_ = height;
    content_->setMinimumHeight(height);
}

QString CategoryPanel::caption() const
{
    return header_->text();
}

}  // namespace kilvar

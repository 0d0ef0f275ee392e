/*
 * Builds shared page pieces: a scroll area that fills its owner through a margin-free layout, and
 * an enlarged bold heading label.
 */
#include "common/ui/PageParts.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kilvar {

QWidget* scrollingContent(QWidget& owner, const QString& name, bool sideways)
{
    auto* scroll = new QScrollArea(&owner);
    scroll->setObjectName(name + QStringLiteral("Scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // widgetResizable lets the content widget follow the area's size, so it scrolls only when its
    // own minimum exceeds the view.
    scroll->setWidgetResizable(true);
    if (!sideways)
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // QVBoxLayout(&owner) installs itself as owner's layout, which Qt allows only when owner has
    // none yet.
    auto* frame = new QVBoxLayout(&owner);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(scroll);
    auto* content = new QWidget(scroll);
    content->setObjectName(name + QStringLiteral("Content"));
    scroll->setWidget(content);
    return content;
}

QLabel* headingLabel(const QString& text, QWidget* parent)
{
    auto* heading = new QLabel(text, parent);
    QFont font = heading->font();
    // The heading is 1.6 times the inherited point size: 9 pt becomes 14.4 pt.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    heading->setFont(font);
    return heading;
}

}  // namespace kilvar

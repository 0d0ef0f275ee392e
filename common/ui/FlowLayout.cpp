/*
 * Implements a wrapping QLayout whose items are kept in insertion order in items_. arrange does
 * all the geometry: it only measures for heightForWidth, and it also places the items for
 * setGeometry. Rows fill left to right at each item's size hint and break when the next item would
 * overflow the width. Empty items are skipped. Gaps come from spacing(), or else from the parent's
 * style.
 */
#include "common/ui/FlowLayout.h"

#include <QStyle>
#include <QWidget>

namespace kilvar {

FlowLayout::FlowLayout(QWidget* parent) : QLayout(parent) {}

// The layout owns its items, so each taken item is deleted here; takeAt returns null once the list
// is empty.
FlowLayout::~FlowLayout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

int FlowLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    // No expanding directions, so items stay at their size hints instead of taking extra space.
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // A zero-height rect at the given width measures without moving anything, telling Qt the
    // height that width needs.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    // The widest and the tallest single item: the least room that still fits any item alone on a
    // row.
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->sizeHint());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        // Every visible item in one row, with one gap between neighbours.
        width += (width > 0 ? horizontalGap() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::horizontalGap() const
{
    // A negative spacing means none was set, so the parent's style decides; with no parent a fixed
    // 6 pixels is used.
    if (spacing() >= 0)
        return spacing();
    const QWidget* parent = parentWidget();
    return parent != nullptr
               ? parent->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, parent)
               : 6;
}

int FlowLayout::verticalGap() const
{
    if (spacing() >= 0)
        return spacing();
    const QWidget* parent = parentWidget();
    return parent != nullptr ? parent->style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing, nullptr, parent)
                             : 6;
}

int FlowLayout::arrange(const QRect& rect, bool place) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int top = area.top();
    QList<QLayoutItem*> row;
    int rowWidth = 0;
    int rowHeight = 0;
    auto finishRow = [&] {
        if (place) {
            int x = area.left();
            for (QLayoutItem* item : row) {
                const QSize size = item->sizeHint();
                // Vertical centring: an item 20 high in a row 30 high starts 5 below the row's
                // top.
                item->setGeometry(QRect(QPoint(x, top + (rowHeight - size.height()) / 2), size));
                x += size.width() + horizontalGap();
            }
        }
        top += rowHeight + verticalGap();
        row.clear();
        rowWidth = 0;
        rowHeight = 0;
    };
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize size = item->sizeHint();
        // The first item of a row takes no gap, and a row always holds at least one item, even one
        // wider than the area.
        const int needed = (row.isEmpty() ? 0 : rowWidth + horizontalGap()) + size.width();
        if (!row.isEmpty() && needed > area.width())
            finishRow();
        rowWidth = (row.isEmpty() ? 0 : rowWidth + horizontalGap()) + size.width();
        rowHeight = std::max(rowHeight, size.height());
        row.append(item);
    }
    if (!row.isEmpty())
        finishRow();
    // Each finished row adds a trailing gap; taking one gap off leaves the row heights plus the
    // gaps between them: rows of 20 and 30 with a gap of 6 give 56.
    const int used = top - area.top() - (top > area.top() ? verticalGap() : 0);
    return used + contentsMargins().top() + contentsMargins().bottom();
}

}  // namespace kilvar

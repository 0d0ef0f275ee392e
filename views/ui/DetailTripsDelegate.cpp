#include "views/ui/DetailTripsDelegate.h"

#include "views/ui/DetailTripsModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTextLayout>

namespace kilvar {

namespace {

constexpr int padding = 3;
constexpr int buttonWidth = 58;

int previewHeight(const QFontMetrics& metrics)
{
    return metrics.lineSpacing() + padding;
}

QRect contentRect(const QStyleOptionViewItem& option)
{
    const int preview = previewHeight(option.fontMetrics);
    return option.rect.adjusted(padding, padding, -padding, -preview);
}

QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget != nullptr ? option.widget->style() : QApplication::style();
}

QColor textColor(const QStyleOptionViewItem& option)
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    return option.palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
}

// The lines of the text wrapped to the width; the last line that fits ends in an ellipsis when
// text is left over.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(textOption);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart()).simplified();
            lines << QFontMetrics(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

}  // namespace

DetailTripsDelegate::DetailTripsDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

int DetailTripsDelegate::rowHeight(const QFont& font)
{
    const QFontMetrics metrics(font);
    return textLines * metrics.lineSpacing() + 2 * padding + previewHeight(metrics);
}

QRect DetailTripsDelegate::mapItButtonRect(const QRect& cell, const QFont& font)
{
    const QFontMetrics metrics(font);
    const int height = metrics.height() + 2 * padding;
    const int width = std::min(buttonWidth, cell.width() - 2 * padding);
    return {cell.left() + (cell.width() - width) / 2, cell.top() + padding, width, height};
}

QSize DetailTripsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight(option.font));
    return size;
}

void DetailTripsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    background.icon = {};
    styleOf(option)->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);

    const QRect area = contentRect(option);
    switch (index.column()) {
    case DetailTripsModel::WorkColumn:
    case DetailTripsModel::DeleteColumn:
        paintCheck(painter, option, index, area);
        break;
    case DetailTripsModel::MapLinkColumn:
        paintButton(painter, option);
        break;
    default:
        paintText(painter, option, index, area);
        break;
    }
    paintPreview(painter, option, index);
    paintLines(painter, option);
}

void DetailTripsDelegate::paintText(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index, const QRect& area) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty() || area.width() <= 0)
        return;
    const auto alignment =
        index.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
    const int lineHeight = option.fontMetrics.lineSpacing();
    const QStringList lines = wrappedLines(text, option.font, area.width(), textLines);
    painter->save();
    painter->setClipRect(area);
    painter->setPen(textColor(option));
    painter->setFont(option.font);
    int top = area.top();
    for (const QString& line : lines) {
        painter->drawText(QRect(area.left(), top, area.width(), lineHeight),
                          int(alignment | Qt::AlignVCenter), line);
        top += lineHeight;
    }
    painter->restore();
}

void DetailTripsDelegate::paintCheck(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index, const QRect& area) const
{
    QStyleOptionViewItem check = option;
    check.features |= QStyleOptionViewItem::HasCheckIndicator;
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    check.state = (option.state & ~(QStyle::State_On | QStyle::State_Off)) |
                  (checked ? QStyle::State_On : QStyle::State_Off);
    QStyle* style = styleOf(option);
    const QRect indicator =
        style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &check, option.widget);
    check.rect = QRect(area.left() + (area.width() - indicator.width()) / 2, area.top(), indicator.width(),
                       indicator.height());
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, option.widget);
}

void DetailTripsDelegate::paintButton(QPainter* painter, const QStyleOptionViewItem& option) const
{
    QStyleOptionButton button;
    button.rect = mapItButtonRect(option.rect, option.font);
    button.text = QStringLiteral("Map It");
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    button.palette = option.palette;
    button.fontMetrics = option.fontMetrics;
    styleOf(option)->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

// The comment runs under the whole row; each cell paints the part of it that lies under itself.
void DetailTripsDelegate::paintPreview(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    const QString comment = index.data(DetailTripsModel::CommentRole).toString();
    if (comment.isEmpty())
        return;
    const auto* view = qobject_cast<const QTableView*>(option.widget);
    const int rowLeft = view != nullptr ? view->columnViewportPosition(0) : option.rect.left();
    const int rowWidth = view != nullptr ? view->horizontalHeader()->length() : option.rect.width();
    const int height = previewHeight(option.fontMetrics);
    const QRect band(option.rect.left(), option.rect.bottom() + 1 - height, option.rect.width(), height);
    const QRect line(rowLeft + 4 * padding, band.top(), rowWidth - 8 * padding, height - padding);
    QFont font = option.font;
    font.setItalic(true);
    QColor color =
        option.state.testFlag(QStyle::State_Selected) ? textColor(option) : QColor(0x1f, 0x5f, 0xa8);
    painter->save();
    painter->setClipRect(band);
    painter->setFont(font);
    painter->setPen(color);
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(comment.simplified(), Qt::ElideRight, line.width()));
    painter->restore();
}

// Column lines stop above the preview line, which belongs to the whole row.
void DetailTripsDelegate::paintLines(QPainter* painter, const QStyleOptionViewItem& option) const
{
    const QRect cell = option.rect;
    const int preview = previewHeight(option.fontMetrics);
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    painter->drawLine(cell.right(), cell.top(), cell.right(), cell.bottom() - preview);
    painter->drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
    painter->restore();
}

bool DetailTripsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (index.column() == DetailTripsModel::MapLinkColumn && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            mapItButtonRect(option.rect, option.font).contains(mouse->position().toPoint())) {
            emit mapItClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace kilvar

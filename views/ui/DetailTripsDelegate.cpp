/*
 * Paints the detail trips grid's cells and handles clicks on them, without any child widgets. Each
 * cell first gets the style's item background, then content chosen by its column: a check box, a
 * Map It button or wrapped text. The comment preview band and the grid lines are drawn over that.
 * The static geometry helpers (rowHeight, checkRect, mapItButtonRect, contentRect) serve both
 * painting and the hit tests in editorEvent, so a click lands exactly where the box or button was
 * painted. All sizes come from font metrics and padding. When a row has a comment, its bottom
 * previewHeight pixels are kept for the preview, and the content area shrinks by that much.
 */
#include "views/ui/DetailTripsDelegate.h"

#include "common/ui/ReadableColour.h"
#include "views/ui/DetailTripsModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QTableView>
#include <QTextLayout>

#include <algorithm>

namespace kilvar {

namespace {

constexpr int padding = DetailTripsDelegate::padding;

// One text line plus padding: a line spacing of 15 px gives an 18 px band.
int previewHeight(const QFontMetrics& metrics)
{
    return metrics.lineSpacing() + padding;
}

bool hasComment(const QModelIndex& index)
{
    // Reads the comment through its own role, so that every cell of a commented row reserves the
    // band, whatever the cell's column.
    return !index.data(DetailTripsModel::CommentRole).toString().isEmpty();
}

QRect contentRect(const QStyleOptionViewItem& option, bool withComment)
{
    const int preview = withComment ? previewHeight(option.fontMetrics) : 0;
    // Insets the cell by padding on all sides and lifts the bottom by the preview band. For
    // example, a 100×60 cell with a comment and 15 px spacing gives a 94×36 area (60 − 3 − 3 −
    // 18).
    return option.rect.adjusted(padding, padding, -padding, -padding - preview);
}

QStyle* styleOf(const QStyleOptionViewItem& option)
{
    // Falls back to the application style when the option carries no widget.
    return option.widget != nullptr ? option.widget->style() : QApplication::style();
}

QColor textColor(const QStyleOptionViewItem& option)
{
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // Always reads the Active colour group, so the text colours do not change when the view loses
    // focus.
    return option.palette.color(QPalette::Active, selected ? QPalette::HighlightedText : QPalette::Text);
}

// The text in as many lines of the area's width as the area holds, the block centred in its
// height; the last line ends with an ellipsis where text is left over.
void drawWrapped(QPainter* painter, const QRect& area, const QString& text, Qt::Alignment horizontal)
{
    const QFontMetrics metrics(painter->font());
    const int lineHeight = metrics.lineSpacing();
    // At least one line, even when the area is shorter than a line. A 40 px area with 15 px lines
    // holds 2 lines.
    const int maxLines = std::max(1, area.height() / lineHeight);
    QStringList lines;
    QTextLayout layout(text, painter->font());
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrapping);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        // On the last line that fits, the whole rest of the text is taken, so the elision below
        // ends it with an ellipsis instead of silently dropping what is left.
        const bool last = lines.size() + 1 == maxLines;
        const QString part =
            last ? text.mid(line.textStart()) : text.mid(line.textStart(), line.textLength());
        // trimmed removes the blank left at a wrap point before the line is measured against the
        // width.
        lines << metrics.elidedText(part.trimmed(), Qt::ElideRight, area.width());
        if (last)
            break;
    }
    layout.endLayout();
    // Centres the block of lines vertically: 2 lines of 15 px in a 36 px area start 3 px below its
    // top.
    int top = area.top() + (area.height() - static_cast<int>(lines.size()) * lineHeight) / 2;
    for (const QString& line : lines) {
        painter->drawText(QRect(area.left(), top, area.width(), lineHeight),
                          int(horizontal | Qt::AlignVCenter), line);
        top += lineHeight;
    }
}

bool isMouseButton(const QEvent* event)
{
    // Presses, releases and double clicks all count, so the Work box takes the whole click and not
    // only its release.
    return event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease ||
           event->type() == QEvent::MouseButtonDblClick;
}

}  // namespace

DetailTripsDelegate::DetailTripsDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The Map It button is as tall as a line of text with room around it.
int DetailTripsDelegate::rowHeight(const QFont& font, int textLines, bool withComment)
{
    const QFontMetrics metrics(font);
    // The content is at least as tall as the button (text height plus padding on both sides), so
    // the Map It button fits a one-line row. With spacing 15 and height 14 on one line: max(15,
    // 20) + 6 = 26, and a comment adds 18 for 44.
    const int content = std::max(textLines * metrics.lineSpacing(), metrics.height() + 2 * padding);
    return content + 2 * padding + (withComment ? previewHeight(metrics) : 0);
}

int DetailTripsDelegate::mapItButtonWidth(const QFont& font)
{
    // The caption's width plus two paddings on each side.
    return QFontMetrics(font).horizontalAdvance(QStringLiteral("Map It")) + 4 * padding;
}

QRect DetailTripsDelegate::mapItButtonRect(const QRect& cell, const QFont& font, bool withComment)
{
    const QFontMetrics metrics(font);
    const int preview = withComment ? previewHeight(metrics) : 0;
    const int height = metrics.height() + 2 * padding;
    // Never wider than the cell less its padding, so a narrow column does not push the button out
    // of its cell.
    const int width = std::min(mapItButtonWidth(font), cell.width() - 2 * padding);
    // Centred in the part of the cell above the preview band, but never closer than padding to the
    // top. A 44 px cell with a comment and a 20 px button gives (44 − 18 − 20) / 2 = 3.
    const int top = cell.top() + std::max(padding, (cell.height() - preview - height) / 2);
    return {cell.left() + (cell.width() - width) / 2, top, width, height};
}

QRect DetailTripsDelegate::checkRect(const QStyleOptionViewItem& option, bool withComment)
{
    // The style is asked about a copy that has a check indicator. Only the indicator's size is
    // kept, and the box is centred in the content area instead.
    QStyleOptionViewItem check = option;
    check.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect indicator =
        styleOf(option)->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &check, option.widget);
    const QRect area = contentRect(option, withComment);
    return {area.left() + (area.width() - indicator.width()) / 2,
            area.top() + (area.height() - indicator.height()) / 2, indicator.width(), indicator.height()};
}

int DetailTripsDelegate::correctionMarkSize(const QFont& font)
{
    // Three quarters of the font height, at least 8 px: a 14 px font height gives 10.
    return std::max(8, QFontMetrics(font).height() * 3 / 4);
}

QColor DetailTripsDelegate::previewColour(const QPalette& palette)
{
    // readableColour gets the palette so it can judge the link colour against that palette.
    return readableColour(palette.color(QPalette::Active, QPalette::Link), palette);
}

QSize DetailTripsDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The width is the base class's. The height depends only on font, line count and comment, so
    // each row's height is known without laying out its text.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(rowHeight(option.font, textLines_, hasComment(index)));
    return size;
}

void DetailTripsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    // Drawn from a copy emptied of text, check indicator and icon, so the style paints only the
    // panel (selection and hover) and the delegate draws the content itself.
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    background.icon = {};
    styleOf(option)->drawPrimitive(QStyle::PE_PanelItemViewItem, &background, painter, option.widget);

    const bool withComment = hasComment(index);
    const QRect area = contentRect(option, withComment);
    // Work and Delete get a check box, Map It gets a button, and every other column gets text.
    // Only text cells can show the corrected mark, which the model reports on the No column alone.
    switch (index.column()) {
    case DetailTripsModel::WorkColumn:
    case DetailTripsModel::DeleteColumn:
        paintCheck(painter, option, index);
        break;
    case DetailTripsModel::MapLinkColumn:
        paintButton(painter, option, index);
        break;
    default:
        paintText(painter, option, index, area);
        if (index.data(DetailTripsModel::CorrectedRole).toBool())
            paintCorrectionMark(painter, option);
        break;
    }
    // The preview and the lines come last, so they lie over the cell's content.
    if (withComment)
        paintPreview(painter, option, index);
    paintLines(painter, option, withComment);
}

void DetailTripsDelegate::paintText(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index, const QRect& area) const
{
    const QString text = index.data(Qt::DisplayRole).toString();
    // Nothing is drawn for an empty cell or for a column shrunk to no width.
    if (text.isEmpty() || area.width() <= 0)
        return;
    const auto alignment =
        index.data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHorizontal_Mask;
    // A private trip's "Private" reads as a note, not as an address.
    const bool withheld = index.data(DetailTripsModel::PrivateRole).toBool() &&
                          (index.column() == DetailTripsModel::StartAddressColumn ||
                           index.column() == DetailTripsModel::EndAddressColumn);
    QFont font = option.font;
    font.setItalic(withheld);
    const QColor colour =
        withheld && !option.state.testFlag(QStyle::State_Selected)
            ? readableColour(option.palette.color(QPalette::PlaceholderText), option.palette)
            : textColor(option);
    painter->save();
    // Clipped to the content area, so wrapped lines never run into the preview band or a
    // neighbouring cell.
    painter->setClipRect(area);
    painter->setPen(colour);
    painter->setFont(font);
    // simplified turns line breaks and runs of blanks into single spaces before wrapping.
    drawWrapped(painter, area, text.simplified(), alignment);
    painter->restore();
}

void DetailTripsDelegate::paintCheck(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QStyleOptionViewItem check = option;
    check.features |= QStyleOptionViewItem::HasCheckIndicator;
    const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    // The model's check state replaces any On or Off bits the view set, so the box shows the
    // model's value.
    check.state = (option.state & ~(QStyle::State_On | QStyle::State_Off)) |
                  (checked ? QStyle::State_On : QStyle::State_Off);
    // This is the same rectangle that editorEvent uses for its hit test.
    check.rect = checkRect(option, hasComment(index));
    styleOf(option)->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, option.widget);
}

// A corner in the top left of the cell, away from the right-aligned number, in the colour of the
// comment's line.
void DetailTripsDelegate::paintCorrectionMark(QPainter* painter, const QStyleOptionViewItem& option) const
{
    const int size = correctionMarkSize(option.font);
    const QPoint corner = option.rect.topLeft();
    // A right triangle whose right angle sits at the cell's top-left corner, with legs of size
    // pixels.
    const QPolygon triangle({corner, corner + QPoint(size, 0), corner + QPoint(0, size)});
    // On a selected row it takes the highlighted text colour, so it stays visible on the
    // highlight.
    const QColor colour =
        option.state.testFlag(QStyle::State_Selected) ? textColor(option) : previewColour(option.palette);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colour);
    painter->drawPolygon(triangle);
    painter->restore();
}

// A private trip has no map: its button is shown disabled.
void DetailTripsDelegate::paintButton(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QStyleOptionButton button;
    button.rect = mapItButtonRect(option.rect, option.font, hasComment(index));
    button.text = QStringLiteral("Map It");
    button.state = QStyle::State_Raised;
    // Without State_Enabled the style paints the button disabled; editorEvent still reports clicks
    // on it.
    if (!index.data(DetailTripsModel::PrivateRole).toBool())
        button.state |= QStyle::State_Enabled;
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
    // In a table view the preview line spans the whole row, starting at the first column's left
    // edge; elsewhere it falls back to this cell alone.
    const int rowLeft = view != nullptr ? view->columnViewportPosition(0) : option.rect.left();
    const int rowWidth = view != nullptr ? view->horizontalHeader()->length() : option.rect.width();
    const int height = previewHeight(option.fontMetrics);
    // The band is the bottom preview height of this cell. Clipping to it makes each cell draw only
    // its own slice of the row-wide text, and the slices line up into one line.
    const QRect band(option.rect.left(), option.rect.bottom() + 1 - height, option.rect.width(), height);
    // Inset four paddings from each end of the row: a 600 px header gives a 576 px line starting
    // 12 px in.
    const QRect line(rowLeft + 4 * padding, band.top(), rowWidth - 8 * padding, height - padding);
    QFont font = option.font;
    font.setItalic(true);
    const QColor colour =
        option.state.testFlag(QStyle::State_Selected) ? textColor(option) : previewColour(option.palette);
    painter->save();
    painter->setClipRect(band);
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(comment.simplified(), Qt::ElideRight, line.width()));
    painter->restore();
}

// Column lines stop above the preview line, which belongs to the whole row.
void DetailTripsDelegate::paintLines(QPainter* painter, const QStyleOptionViewItem& option,
                                     bool withComment) const
{
    const QRect cell = option.rect;
    const int preview = withComment ? previewHeight(option.fontMetrics) : 0;
    painter->save();
    painter->setPen(option.palette.color(QPalette::Mid));
    // The vertical line on the cell's right edge stops at the top of the preview band, so the
    // comment reads as one line across all columns; the bottom line spans the full cell.
    painter->drawLine(cell.right(), cell.top(), cell.right(), cell.bottom() - preview);
    painter->drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
    painter->restore();
}

bool DetailTripsDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                      const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // Every left-button event inside the enlarged box is consumed, so the view never sees a press
    // there that would change the selection.
    if (index.column() == DetailTripsModel::WorkColumn && isMouseButton(event)) {
        // The box answers the left button; a press on it leaves the selection as it is, so that a
        // click on a selected row's box marks all the selected trips.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The hit area reaches padding beyond the painted box on each side.
        const QRect box = checkRect(option, hasComment(index)).adjusted(-padding, -padding, padding, padding);
        if (mouse->button() == Qt::LeftButton && box.contains(mouse->position().toPoint())) {
            // Only the release reports the click. The press and the double click are consumed
            // without any signal.
            if (event->type() == QEvent::MouseButtonRelease)
                emit workBoxClicked(index);
            return true;
        }
    }
    // Only a release inside the button counts. A press there is passed on to the base class and
    // the view, so it can still select the row.
    if (index.column() == DetailTripsModel::MapLinkColumn && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && mapItButtonRect(option.rect, option.font, hasComment(index))
                                                     .contains(mouse->position().toPoint())) {
            emit mapItClicked(index);
            return true;
        }
    }
    // Every other event is handled as the base class handles it.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace kilvar

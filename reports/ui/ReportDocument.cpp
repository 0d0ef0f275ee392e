/*
 * Paints a ReportDocument onto a paged device; ReportLayout decides where every title, caption
 * band, row and footnote lies, and this code only draws them. print sets the paper, builds the
 * layout and one SectionText per section, then calls paintPage for each placed page, starting a
 * new device page between pages. paintPage draws the printed-at line and the page count, then
 * hands the section's parts to a PagePainter. PagePainter paints text through the lines
 * TextMeasure gives, so the painted breaks match those the layout counted. All sizes are device
 * pixels taken from the layout.
 */
#include "reports/ui/ReportDocument.h"

#include "reports/ui/ReportLayout.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>

namespace kilvar {

namespace {

// Colours for section titles, cell borders, the caption band and the italic preview text.
const QColor navy(0, 0, 128);
const QColor gridLine(176, 176, 176);
const QColor captionFill(230, 230, 230);
const QColor previewText(64, 64, 64);

// A tick box beside the first line of the row's text.
void drawCheckBox(QPainter& painter, const QRectF& line, qreal size, bool ticked)
{
    // The box is centred on the middle of the line, so within a cell it sits at the cell's
    // horizontal centre.
    const QRectF box(line.center().x() - size / 2, line.center().y() - size / 2, size, size);
    // save and restore keep this pen and brush from leaking into the caller's later painting.
    painter.save();
    // The frame pen is a fourteenth of the box and the tick pen a seventh, so a 14-pixel box gets
    // a 1-pixel frame and a 2-pixel tick.
    painter.setPen(QPen(Qt::black, size / 14));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    if (ticked) {
        QPainterPath tick;
        // The tick's three points are fractions of the box: down from the left, to near the
        // bottom, then up to the top right.
        tick.moveTo(box.left() + size * 0.2, box.top() + size * 0.52);
        tick.lineTo(box.left() + size * 0.42, box.top() + size * 0.76);
        tick.lineTo(box.left() + size * 0.8, box.top() + size * 0.24);
        painter.setPen(QPen(Qt::black, size / 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
    }
    painter.restore();
}

// The fonts of one section measured on the device, to paint the lines the layout counted.
struct SectionText {
    // Built once per section in print and reused for every page of that section.
    SectionText(const ReportLayout::Fonts& fonts, QPaintDevice* device)
        : body(fonts.body, device), bold(fonts.bold, device), preview(fonts.preview, device),
          title(fonts.title, device), page(fonts.pageText, device)
    {}

    TextMeasure body;
    TextMeasure bold;
    TextMeasure preview;
    TextMeasure title;
    TextMeasure page;
};

// Paints the text in the lines the measure breaks it into, from the top of the box.
void drawLines(QPainter& painter, TextMeasure& measure, const QRectF& box, QStringView text,
               Qt::Alignment alignment)
{
    painter.setFont(measure.font());
    // Each line is painted unclipped in its own slot of lineHeight, so the only breaks are those
    // from measure.lines, and a line wider than the box is not cut off.
    const int flags = static_cast<int>(alignment | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextDontClip;
    qreal y = box.top();
    for (const QStringView line : measure.lines(text, box.width())) {
        painter.drawText(QRectF(box.left(), y, box.width(), measure.lineHeight()), flags, line.toString());
        y += measure.lineHeight();
    }
}

// Draws the parts of one page of one section using the table's column geometry. It holds only
// references, so paintPage keeps it on the stack while the layout, section, table and fonts live.
class PagePainter {
public:
    PagePainter(QPainter& painter, const ReportLayout& layout, const ReportSection& section,
                const ReportLayout::Table& table, SectionText& text)
        : painter_(painter), layout_(layout), section_(section), table_(table), text_(text),
          padX_(layout.cellPaddingX()), padY_(layout.cellPaddingY())
    {}

    void title(qreal top)
    {
        painter_.setPen(navy);
        drawLines(painter_, text_.title, QRectF(table_.body.left(), top, table_.width(), table_.titleHeight),
                  section_.title, Qt::AlignLeft);
    }

    void captions(qreal top)
    {
        const QRectF band(table_.body.left(), top, table_.width(), table_.captionHeight);
        painter_.fillRect(band, captionFill);
        painter_.setPen(Qt::black);
        for (std::size_t c = 0; c < section_.columns.size(); ++c)
            drawLines(painter_, text_.bold, inner(cellRect(c, top, table_.captionHeight)),
                      section_.columns[c].caption, section_.columns[c].alignment);
        gridLines(band, band.height());
    }

    void row(const ReportLayout::PlacedRow& placed)
    {
        const ReportRow& row = section_.rows[placed.row];
        // rowHeight includes the preview line, so subtracting it gives the cell height. A 40-pixel
        // row with a 12-pixel preview leaves 28 pixels for the cells, and the preview starts 28
        // pixels below the row's top.
        const qreal preview = table_.previewHeight[placed.row];
        const qreal height = table_.rowHeight[placed.row] - preview;
        painter_.setPen(Qt::black);
        // Every kind other than plain, totals and labels included, is painted in the bold font.
        TextMeasure& font = row.kind == ReportRow::Kind::plain ? text_.body : text_.bold;
        if (row.kind == ReportRow::Kind::label)
            labelCells(row, placed.top, height);
        else if (row.kind != ReportRow::Kind::blank)
            cells(row, font, placed.top, height);
        if (preview > 0) {
            painter_.setPen(previewText);
            // The preview is indented 12 points beyond the cell padding, giving the same width
            // rowHeights measured it in: the table width less both paddings less 12 points.
            const qreal indent = padX_ + layout_.px(12);
            drawLines(painter_, text_.preview,
                      QRectF(table_.body.left() + indent, placed.top + height,
                             table_.width() - indent - padX_, preview),
                      row.preview, Qt::AlignLeft);
        }
        const QRectF band(table_.body.left(), placed.top, table_.width(), table_.rowHeight[placed.row]);
        // Blank and label rows get only their outline; passing 0 as the height skips the column
        // dividers, which a label's text runs across.
        const bool columns = row.kind != ReportRow::Kind::blank && row.kind != ReportRow::Kind::label;
        gridLines(band, columns ? height : 0);
    }

    void footnote(qreal top)
    {
        painter_.setPen(Qt::black);
        drawLines(painter_, text_.body,
                  QRectF(table_.body.left(), top, table_.width(), table_.body.bottom() - top),
                  section_.footnote, Qt::AlignLeft);
    }

private:
    QRectF cellRect(std::size_t column, qreal top, qreal height) const
    {
        return {table_.columnLeft[column], top, table_.columnWidth[column], height};
    }

    QRectF inner(const QRectF& cell) const { return cell.adjusted(padX_, padY_, -padX_, -padY_); }

    void cells(const ReportRow& row, TextMeasure& font, qreal top, qreal height)
    {
        // Columns with no cell in this row, and cells beyond the column count, are skipped.
        for (std::size_t c = 0; c < section_.columns.size() && c < row.cells.size(); ++c) {
            const ReportColumn& column = section_.columns[c];
            const QRectF cell = cellRect(c, top, height);
            if (!column.checkBox) {
                drawLines(painter_, font, inner(cell), row.cells[c], column.alignment);
            } else if (row.kind == ReportRow::Kind::plain) {
                // The box is centred on the cell's first text line, not on the whole cell height.
                const QRectF line(cell.left(), cell.top() + padY_, cell.width(), text_.body.lineHeight());
                drawCheckBox(painter_, line, text_.body.lineHeight() * 0.7, !row.cells[c].isEmpty());
            }
        }
    }

    void labelCells(const ReportRow& row, qreal top, qreal height)
    {
        // With five columns, cell 1's text runs from the left of column 1 to the left of column 4,
        // cell 4 keeps its own column, and cell 0 is not painted.
        const std::size_t last = section_.columns.size() - 1;
        const std::size_t first = std::min<std::size_t>(1, last);
        const QRectF label(table_.columnLeft[first], top, table_.columnLeft[last] - table_.columnLeft[first],
                           height);
        drawLines(painter_, text_.bold, inner(label), row.cells[first], Qt::AlignLeft);
        drawLines(painter_, text_.bold, inner(cellRect(last, top, height)), row.cells[last],
                  section_.columns[last].alignment);
    }

    // The band's outline, and the lines between its cells down to the given height (not through a
    // comment line under them).
    void gridLines(const QRectF& band, qreal cellHeight)
    {
        painter_.save();
        // The border pen is half a point wide in device pixels.
        painter_.setPen(QPen(gridLine, layout_.px(0.5)));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(band);
        // Dividers start at column 1 because the outline already draws the left edge.
        for (std::size_t c = 1; c < section_.columns.size() && cellHeight > 0; ++c)
            painter_.drawLine(QPointF(table_.columnLeft[c], band.top()),
                              QPointF(table_.columnLeft[c], band.top() + cellHeight));
        painter_.restore();
    }

    QPainter& painter_;
    const ReportLayout& layout_;
    const ReportSection& section_;
    const ReportLayout::Table& table_;
    SectionText& text_;
    qreal padX_;
    qreal padY_;
};

void paintPage(QPainter& painter, const ReportLayout& layout, std::size_t index, const ReportSection& section,
               SectionText& text, const QString& printedAt)
{
    const ReportLayout::Page& page = layout.pages()[index];
    const ReportLayout::Table& table = layout.table(page.section);

    // The header and footer lie reportHeaderFooterInch from the top and bottom of the page, turned
    // from inches into points (×72) and then into pixels.
    const qreal edge = layout.px(reportHeaderFooterInch * 72);
    const qreal pageLine = text.page.lineHeight();
    painter.setPen(Qt::black);
    drawLines(painter, text.page, QRectF(table.body.left(), edge, table.width(), pageLine), printedAt,
              Qt::AlignLeft);
    // Page numbers run over the whole document, because pages() holds every section's pages in
    // order.
    const QString pageText =
        QStringLiteral("Page %1 of %2").arg(index + 1).arg(static_cast<qulonglong>(layout.pages().size()));
    drawLines(
        painter, text.page,
        QRectF(table.body.left(), layout.pageSize().height() - edge - pageLine, table.width(), pageLine),
        pageText, Qt::AlignRight);

    PagePainter paint(painter, layout, section, table, text);
    // Only a section's first page has a title, and a page holding only the footnote has no
    // captions and no rows.
    if (page.titleTop)
        paint.title(*page.titleTop);
    if (page.captionTop)
        paint.captions(*page.captionTop);
    for (const ReportLayout::PlacedRow& row : page.rows)
        paint.row(row);
    if (page.footnoteTop)
        paint.footnote(*page.footnoteTop);
}

}  // namespace

ReportDocument::ReportDocument(std::vector<ReportSection> sections, QString printedAt, QPageSize paper)
    : sections_(std::move(sections)), printedAt_(std::move(printedAt)), paper_(std::move(paper))
{}

QString ReportDocument::documentCaption() const
{
    return sections_.size() == 1 ? sections_.front().documentCaption : QString::fromLatin1(printTitle);
}

int ReportDocument::print(QPagedPaintDevice& device, bool keepPaper) const
{
    // Without margins of the device's own, the whole sheet is paintable, so the sections'
    // marginsInch alone decide the white border.
    if (!keepPaper)
        device.setPageLayout(QPageLayout(paper_, QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    // A device that cannot be painted on yields 0 before anything is drawn.
    if (!painter.begin(&device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    // The layout is built after the page layout was set, so it measures the chosen paper's pixel
    // size.
    const ReportLayout layout(sections_, device, QSizeF(device.width(), device.height()));
    std::vector<SectionText> texts;
    // texts is indexed by section, matching each page's section index.
    for (std::size_t s = 0; s < sections_.size(); ++s)
        texts.emplace_back(layout.table(s).fonts, &device);
    const std::size_t pages = layout.pages().size();
    for (std::size_t page = 0; page < pages; ++page) {
        if (page > 0)
            device.newPage();
        const ReportLayout::Page& placed = layout.pages()[page];
        paintPage(painter, layout, page, sections_[placed.section], texts[placed.section], printedAt_);
    }
    // A failed end also reports 0, even though pages were drawn.
    if (!painter.end())
        return 0;
    return static_cast<int>(pages);
}

}  // namespace kilvar

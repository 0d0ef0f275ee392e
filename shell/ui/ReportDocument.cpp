/*
 * Paints report sections onto a paged device such as a printer or a PDF writer. ReportLayout first
 * decides the pages: for each page, which section it shows and where that section's title, column
 * captions, rows and footnote start. print walks those pages. paintPage draws the print time at
 * the top and the page number at the bottom, then hands the rest to a PagePainter bound to that
 * section's table geometry. writeReportPdf opens the target file once to get an error message,
 * then prints the document into a 600 dpi PDF.
 */
#include "shell/ui/ReportDocument.h"

#include "shell/ui/ReportLayout.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

namespace kilvar {

namespace {

// These are the colours for section titles, grid lines, the caption band and the grey preview text
// under a row.
const QColor navy(0, 0, 128);
const QColor gridLine(176, 176, 176);
const QColor captionFill(230, 230, 230);
const QColor previewText(64, 64, 64);

// A tick box beside the first line of the row's text.
void drawCheckBox(QPainter& painter, const QRectF& line, qreal size, bool ticked)
{
    // The box is square and centred on the line's centre, so it sits in the middle of the cell's
    // width, at the height of the first text line.
    const QRectF box(line.center().x() - size / 2, line.center().y() - size / 2, size, size);
    // save and restore keep the caller's pen and brush, which cells() goes on using for text.
    painter.save();
    // Pen widths scale with the box: the outline is 1/14 of a side and the tick is 1/7.
    painter.setPen(QPen(Qt::black, size / 14));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box);
    if (ticked) {
        QPainterPath tick;
        // The tick's three points are fractions of the side, so the mark keeps its shape at any
        // size.
        tick.moveTo(box.left() + size * 0.2, box.top() + size * 0.52);
        tick.lineTo(box.left() + size * 0.42, box.top() + size * 0.76);
        tick.lineTo(box.left() + size * 0.8, box.top() + size * 0.24);
        painter.setPen(QPen(Qt::black, size / 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
    }
    painter.restore();
}

// Draws one section's parts at the vertical positions the layout chose. Horizontal positions come
// from the table's column lefts and widths. Padding and the body font's line height are read once,
// at construction.
class PagePainter {
public:
    PagePainter(QPainter& painter, const ReportLayout& layout, const ReportSection& section,
                const ReportLayout::Table& table)
        : painter_(painter), layout_(layout), section_(section), table_(table), padX_(layout.cellPaddingX()),
          padY_(layout.cellPaddingY()),
          lineHeight_(QFontMetricsF(table.fonts.body, painter.device()).lineSpacing())
    {}

    void title(qreal top)
    {
        painter_.setFont(table_.fonts.title);
        painter_.setPen(navy);
        painter_.drawText(QRectF(table_.body.left(), top, table_.width(), table_.titleHeight), section_.title,
                          TextMeasure::option(Qt::AlignLeft));
    }

    void captions(qreal top)
    {
        const QRectF band(table_.body.left(), top, table_.width(), table_.captionHeight);
        // The band is filled first so that the caption text and grid lines are drawn over it.
        painter_.fillRect(band, captionFill);
        painter_.setFont(table_.fonts.bold);
        painter_.setPen(Qt::black);
        for (std::size_t c = 0; c < section_.columns.size(); ++c) {
            const QRectF cell = cellRect(c, top, table_.captionHeight);
            painter_.drawText(cell.adjusted(padX_, padY_, -padX_, -padY_), section_.columns[c].caption,
                              TextMeasure::option(section_.columns[c].alignment));
        }
        gridLines(band, true);
    }

    void row(const ReportLayout::PlacedRow& placed)
    {
        // placed.row indexes both the section's rows and the table's per-row heights. The row
        // height includes the preview text, which is split off so that the cells use only the
        // upper part.
        const ReportRow& row = section_.rows[placed.row];
        const qreal preview = table_.previewHeight[placed.row];
        const qreal height = table_.rowHeight[placed.row] - preview;
        painter_.setPen(Qt::black);
        // Only plain rows use the body font; every other kind is bold.
        painter_.setFont(row.kind == ReportRow::Kind::plain ? table_.fonts.body : table_.fonts.bold);
        switch (row.kind) {
        case ReportRow::Kind::blank:
            break;
        case ReportRow::Kind::label:
            labelCells(row, placed.top, height);
            break;
        // Every kind other than blank and label, plain included, is drawn cell by cell.
        default:
            cells(row, placed.top, height);
            break;
        }
        if (preview > 0) {
            painter_.setFont(table_.fonts.preview);
            painter_.setPen(previewText);
            // The preview is indented px(12) past the padded left edge and fills the height below
            // the cells.
            const QRectF text(table_.body.left() + padX_ + layout_.px(12), placed.top + height,
                              table_.width() - 2 * padX_ - layout_.px(12), preview);
            painter_.drawText(text, row.preview, TextMeasure::option(Qt::AlignLeft));
        }
        const QRectF band(table_.body.left(), placed.top, table_.width(), table_.rowHeight[placed.row]);
        // Blank and label rows get only their outline. Other rows also get column dividers, which
        // would otherwise cut through a label that spans several columns.
        gridLines(band, row.kind != ReportRow::Kind::blank && row.kind != ReportRow::Kind::label);
    }

    void footnote(qreal top)
    {
        painter_.setFont(table_.fonts.body);
        painter_.setPen(Qt::black);
        // The footnote box runs from its top to the bottom of the page body.
        painter_.drawText(QRectF(table_.body.left(), top, table_.width(), table_.body.bottom() - top),
                          section_.footnote, TextMeasure::option(Qt::AlignLeft));
    }

private:
    QRectF cellRect(std::size_t column, qreal top, qreal height) const
    {
        return {table_.columnLeft[column], top, table_.columnWidth[column], height};
    }

    void cells(const ReportRow& row, qreal top, qreal height)
    {
        // The loop stops at the shorter of the column list and the row's cells, so a short row
        // leaves its remaining columns empty.
        for (std::size_t c = 0; c < section_.columns.size() && c < row.cells.size(); ++c) {
            const ReportColumn& column = section_.columns[c];
            const QRectF cell = cellRect(c, top, height);
            if (column.checkBox) {
                const QRectF line(cell.left(), cell.top() + padY_, cell.width(), lineHeight_);
                // Tick boxes appear only in plain rows. A cell with any text is ticked and an
                // empty cell is not; other rows leave checkbox columns empty.
                if (row.kind == ReportRow::Kind::plain)
                    drawCheckBox(painter_, line, lineHeight_ * 0.7, !row.cells[c].isEmpty());
                continue;
            }
            painter_.drawText(cell.adjusted(padX_, padY_, -padX_, -padY_), row.cells[c],
                              TextMeasure::option(column.alignment));
        }
    }

    void labelCells(const ReportRow& row, qreal top, qreal height)
    {
        // The label text from cell `first` spans from column 1 up to the start of the last column,
        // and the last cell keeps its own column and alignment. row.cells must hold an entry at
        // index `last`. With a single column, first and last are both 0 and the span has zero
        // width.
        const std::size_t last = section_.columns.size() - 1;
        const std::size_t first = std::min<std::size_t>(1, last);
        const QRectF label(table_.columnLeft[first], top, table_.columnLeft[last] - table_.columnLeft[first],
                           height);
        painter_.drawText(label.adjusted(padX_, padY_, -padX_, -padY_), row.cells[first],
                          TextMeasure::option(Qt::AlignLeft));
        painter_.drawText(cellRect(last, top, height).adjusted(padX_, padY_, -padX_, -padY_), row.cells[last],
                          TextMeasure::option(section_.columns[last].alignment));
    }

    // The band's outline, and the lines between its cells when it has cells.
    void gridLines(const QRectF& band, bool columns)
    {
        painter_.save();
        painter_.setPen(QPen(gridLine, layout_.px(0.5)));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawLine(band.topLeft(), band.topRight());
        painter_.drawLine(band.bottomLeft(), band.bottomRight());
        painter_.drawLine(band.topLeft(), band.bottomLeft());
        painter_.drawLine(band.topRight(), band.bottomRight());
        // Dividers go at each column's left edge from the second column on; the outline supplies
        // the outer edges.
        if (columns)
            for (std::size_t c = 1; c < section_.columns.size(); ++c)
                painter_.drawLine(QPointF(table_.columnLeft[c], band.top()),
                                  QPointF(table_.columnLeft[c], band.bottom()));
        painter_.restore();
    }

    QPainter& painter_;
    const ReportLayout& layout_;
    const ReportSection& section_;
    const ReportLayout::Table& table_;
    qreal padX_;
    qreal padY_;
    qreal lineHeight_;
};

}  // namespace

ReportDocument::ReportDocument(std::vector<ReportSection> sections, QString printedAt)
    : sections_(std::move(sections)), printedAt_(std::move(printedAt))
{}

QString ReportDocument::documentCaption() const
{
    // A single section supplies its own caption; no sections, or two or more, use printTitle.
    return sections_.size() == 1 ? sections_.front().documentCaption : QString::fromLatin1(printTitle);
}

int ReportDocument::print(QPagedPaintDevice& device, bool keepPaper) const
{
    // Unless the paper is kept, the page is set to A4 portrait with zero margins, so every margin
    // comes from the layout.
    if (!keepPaper)
        device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    painter.setRenderHint(QPainter::Antialiasing);
    // The layout measures the device's page in device pixels, after the page layout above has been
    // applied.
    const ReportLayout layout(sections_, device, QSizeF(device.width(), device.height()));
    const std::size_t pages = layout.pages().size();
    for (std::size_t page = 0; page < pages; ++page) {
        // newPage is called only between pages, because the first page is already open after
        // begin.
        if (page > 0)
            device.newPage();
        paintPage(painter, layout, page);
    }
    painter.end();
    // A layout with no pages also returns 0.
    return static_cast<int>(pages);
}

void ReportDocument::paintPage(QPainter& painter, const ReportLayout& layout, std::size_t index) const
{
    const ReportLayout::Page& page = layout.pages()[index];
    const ReportSection& section = sections_[page.section];
    const ReportLayout::Table& table = layout.table(page.section);

    // The header and footer lines sit this far in from the top and bottom edges; px is given the
    // inch distance times 72.
    const qreal edge = layout.px(reportHeaderFooterInch * 72);
    painter.setFont(table.fonts.pageText);
    painter.setPen(Qt::black);
    const qreal pageLine = QFontMetricsF(table.fonts.pageText, painter.device()).lineSpacing();
    painter.drawText(QRectF(table.body.left(), edge, table.width(), pageLine), printedAt_,
                     TextMeasure::option(Qt::AlignLeft));
    const QString pageText =
        QStringLiteral("Page %1 of %2").arg(index + 1).arg(static_cast<qulonglong>(layout.pages().size()));
    painter.drawText(
        QRectF(table.body.left(), layout.pageSize().height() - edge - pageLine, table.width(), pageLine),
        pageText, TextMeasure::option(Qt::AlignRight));

    PagePainter paint(painter, layout, section, table);
    // Each part is drawn only when the layout placed it on this page.
    if (page.titleTop)
        paint.title(*page.titleTop);
    if (page.captionTop)
        paint.captions(*page.captionTop);
    for (const ReportLayout::PlacedRow& row : page.rows)
        paint.row(row);
    if (page.footnoteTop)
        paint.footnote(*page.footnoteTop);
}

Status writeReportPdf(const ReportDocument& document, const QString& path, const QString& title)
{
    {
        // The probe opens the path for writing, which truncates the file, to get the system's
        // error text when opening fails. It closes at the end of the block, before the PDF writer
        // opens the same path.
        QFile probe(path);
        if (!probe.open(QIODevice::WriteOnly))
            return Status::failure("Unable to save file: " + path.toStdString() + " (" +
                                   probe.errorString().toStdString() + ")");
    }
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Kilvar Log"));
    // 600 dots per inch sets the device pixel size that ReportLayout and px work in.
    writer.setResolution(600);
    if (document.print(writer) == 0)
        return Status::failure("Unable to save file: " + path.toStdString());
    return Status::success();
}

}  // namespace kilvar

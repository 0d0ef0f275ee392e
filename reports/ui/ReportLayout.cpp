/*
 * Computes each report section's column widths, row heights and page breaks in device pixels, from
 * fonts measured on the given device. The constructor runs measure and then paginate for each
 * section in order, so pages_ holds every section's pages one after another and a page's section
 * index picks its Table. measure fixes the body rectangle from the margins and the fonts from the
 * section's point size. It then sets the column widths, which the row heights depend on, and
 * finally the title and footnote heights. Column widths come from three needs per column, gathered
 * in columnNeeds and shared out by widenTowards.
 */
#include "reports/ui/ReportLayout.h"

#include <QPaintDevice>

#include <algorithm>
#include <numeric>

namespace kilvar {

namespace {

// The gaps are in points; the minimum width of a wrapping column is counted in body line heights.
constexpr qreal titleGapPoints = 8;
constexpr qreal footnoteGapPoints = 8;
constexpr qreal minimumTextColumnEms = 4;

QFont reportFont(qreal points, bool bold = false)
{
    QFont font(QStringLiteral("Sans Serif"));
    // Without shaping, "fi" and "fl" stay two letters: a PDF viewer's search for "Springfield"
    // finds the printed word, which a ligature glyph hides.
    font.setStyleHint(QFont::SansSerif, QFont::PreferNoShaping);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// What a column needs: `least` breaks no word of its caption or cells (and no number at all),
// `cells` keeps every cell on one line, `whole` the caption too.
struct ColumnNeeds {
    std::vector<qreal> least;
    std::vector<qreal> cells;
    std::vector<qreal> whole;
};

// Widens the columns towards their targets from the space left: each takes what it still needs
// when that is less than an equal share, the others split the rest equally.
void widenTowards(std::vector<qreal>& widths, const std::vector<qreal>& targets, qreal& space)
{
    // Only columns still short of their target take part.
    std::vector<std::size_t> open;
    for (std::size_t c = 0; c < widths.size(); ++c)
        if (targets[c] > widths[c])
            open.push_back(c);
    bool settled = false;
    // The share is fixed for each pass. With widths 10,10,10, targets 15,40,40 and 30 to spare,
    // the first pass takes column 0 to 15, leaving 25. In the next pass the share is 12.5, and
    // neither remaining column's need of 30 fits. Both then get 12.5, giving 15, 22.5 and 22.5
    // with nothing left. If every column reaches its target, the remaining space is passed back to
    // the caller.
    while (!open.empty() && !settled && space > 0) {
        const qreal share = space / static_cast<qreal>(open.size());
        settled = true;
        for (auto it = open.begin(); it != open.end();) {
            const qreal need = targets[*it] - widths[*it];
            if (need <= share) {
                widths[*it] = targets[*it];
                space -= need;
                it = open.erase(it);
                settled = false;
            } else {
                ++it;
            }
        }
        if (settled) {
            for (const std::size_t column : open)
                widths[column] += share;
            space = 0;
        }
    }
}

ColumnNeeds columnNeeds(const ReportSection& section, TextMeasure& body, TextMeasure& bold, qreal padding)
{
    const std::size_t count = section.columns.size();
    ColumnNeeds needs{std::vector<qreal>(count, 0), std::vector<qreal>(count, 0),
                      std::vector<qreal>(count, 0)};
    for (std::size_t c = 0; c < count; ++c) {
        const ReportColumn& column = section.columns[c];
        // least starts at the caption's widest bold word, and a wrapping column is at least four
        // body line heights wide.
        needs.least[c] = std::max(bold.widestWord(column.caption),
                                  column.wraps ? minimumTextColumnEms * body.lineHeight() : 0);
        needs.whole[c] = bold.width(column.caption);
        if (column.checkBox)
            needs.least[c] = std::max(needs.least[c], body.lineHeight());
    }
    for (const ReportRow& row : section.rows) {
        if (row.kind == ReportRow::Kind::blank)
            continue;
        TextMeasure& font = row.kind == ReportRow::Kind::plain ? body : bold;
        for (std::size_t c = 0; c < count && c < row.cells.size(); ++c) {
            // Check box cells have no text width, and a label row counts only its last cell.
            if (section.columns[c].checkBox || (row.kind == ReportRow::Kind::label && c + 1 < count))
                continue;  // a label runs across the columns
            const qreal width = font.width(row.cells[c]);
            needs.cells[c] = std::max(needs.cells[c], width);
            // A column that does not wrap must hold each cell whole, while one that wraps needs
            // only its longest word.
            needs.least[c] =
                std::max(needs.least[c], section.columns[c].wraps ? font.widestWord(row.cells[c]) : width);
        }
    }
    for (std::size_t c = 0; c < count; ++c) {
        // Padding is added to each need, and each need is raised to at least the one before it, so
        // least ≤ cells ≤ whole holds for widenTowards.
        needs.least[c] += padding;
        needs.cells[c] = std::max(needs.cells[c] + padding, needs.least[c]);
        needs.whole[c] = std::max(needs.whole[c] + padding, needs.cells[c]);
    }
    return needs;
}

}  // namespace

ReportLayout::Fonts reportFonts(qreal bodyPoints)
{
    ReportLayout::Fonts fonts;
    fonts.body = reportFont(bodyPoints);
    fonts.bold = reportFont(bodyPoints, true);
    fonts.preview = reportFont(bodyPoints);
    fonts.preview.setItalic(true);
    fonts.title = reportFont(14, true);
    fonts.pageText = reportFont(7);
    return fonts;
}

ReportLayout::ReportLayout(const std::vector<ReportSection>& sections, QPaintDevice& device,
                           QSizeF pagePixels)
    : dpi_(device.logicalDpiY()), pageSize_(pagePixels)
{
    for (std::size_t i = 0; i < sections.size(); ++i) {
        tables_.push_back(measure(sections[i], device));
        paginate(i, sections[i]);
    }
}

ReportLayout::Table ReportLayout::measure(const ReportSection& section, QPaintDevice& device)
{
    Table table;
    const QMarginsF& m = section.marginsInch;
    table.body =
        QRectF(QPointF(px(m.left() * 72), px(m.top() * 72)),
               QPointF(pageSize_.width() - px(m.right() * 72), pageSize_.height() - px(m.bottom() * 72)));
    table.fonts = reportFonts(section.fontPoints);
    TextMeasure body(table.fonts.body, &device);
    TextMeasure bold(table.fonts.bold, &device);
    TextMeasure preview(table.fonts.preview, &device);
    TextMeasure title(table.fonts.title, &device);
    columnWidths(section, body, bold, table);
    rowHeights(section, body, bold, preview, table);
    // The title height includes the gap below it.
    table.titleHeight = title.height(section.title, table.width()) + px(titleGapPoints);
    table.footnoteHeight =
        section.footnote.isEmpty() ? 0 : body.height(section.footnote, table.width()) + px(footnoteGapPoints);
    return table;
}

// Every column first gets the least it needs; what is left keeps the cells on one line (dates,
// a make or a model) before the captions, and long texts (addresses) share the rest equally.
// Spare width goes to every column in proportion, so that the table fills the page width; when
// even the least is too wide, the columns that wrap give up width in proportion.
void ReportLayout::columnWidths(const ReportSection& section, TextMeasure& body, TextMeasure& bold,
                                Table& table) const
{
    const std::size_t count = section.columns.size();
    const ColumnNeeds needs = columnNeeds(section, body, bold, 2 * cellPaddingX());
    std::vector<qreal>& widths = table.columnWidth;
    widths = needs.least;
    const qreal least = std::accumulate(widths.begin(), widths.end(), 0.0);
    qreal space = table.width() - least;
    if (space >= 0) {
        widenTowards(widths, needs.cells, space);
        widenTowards(widths, needs.whole, space);
        // total is the width now in use, and scaling by width/total spreads the rest in
        // proportion. A 600-pixel body with 500 pixels in use scales every column by 1.2.
        const qreal total = table.width() - space;
        for (qreal& width : widths)
            width *= total > 0 ? table.width() / total : 1;
    } else {
        qreal wrapping = 0;
        for (std::size_t c = 0; c < count; ++c)
            wrapping += section.columns[c].wraps ? widths[c] : 0;
        // Every column gives up width when those that keep one line are too wide on their own.
        const bool wrappingGives = wrapping + space > 0;
        // With 800 pixels of least on a 600-pixel body, space is −200. If the wrapping columns
        // hold 300 of it, they are scaled by (300−200)/300 = 1/3 and the others keep their width.
        // If they held only 150, every column would be scaled by 600/800 = 0.75.
        const qreal scale = wrappingGives ? (wrapping + space) / wrapping : table.width() / least;
        for (std::size_t c = 0; c < count; ++c)
            widths[c] *= !wrappingGives || section.columns[c].wraps ? scale : 1;
    }
    // Each column's left edge is the previous edge plus the previous width, starting at the body's
    // left.
    table.columnLeft.assign(count, table.body.left());
    for (std::size_t c = 1; c < count; ++c)
        table.columnLeft[c] = table.columnLeft[c - 1] + widths[c - 1];
}

void ReportLayout::rowHeights(const ReportSection& section, TextMeasure& body, TextMeasure& bold,
                              TextMeasure& preview, Table& table) const
{
    const qreal padX = 2 * cellPaddingX();
    const qreal padY = 2 * cellPaddingY();
    const std::size_t count = section.columns.size();
    qreal captions = 0;
    for (std::size_t c = 0; c < count; ++c)
        captions = std::max(captions, bold.height(section.columns[c].caption, table.columnWidth[c] - padX));
    table.captionHeight = captions + padY;

    table.rowHeight.reserve(section.rows.size());
    table.previewHeight.reserve(section.rows.size());
    for (const ReportRow& row : section.rows) {
        // Every row is at least one body line tall, so a blank row is one line plus padding.
        qreal height = body.lineHeight();
        if (row.kind == ReportRow::Kind::label) {
            const qreal span =
                table.columnLeft[count - 1] - table.columnLeft[std::min<std::size_t>(1, count - 1)];
            // A label row is as tall as the larger of its spanning text in cell 1 and its last
            // cell.
            height = std::max(bold.height(row.cells[1], span - padX),
                              bold.height(row.cells.back(), table.columnWidth[count - 1] - padX));
        } else if (row.kind != ReportRow::Kind::blank) {
            TextMeasure& font = row.kind == ReportRow::Kind::total ? bold : body;
            // Only wrapping columns can add lines, because non-wrapping ones were given room for
            // one line per cell.
            for (std::size_t c = 0; c < count && c < row.cells.size(); ++c)
                if (section.columns[c].wraps)
                    height = std::max(height, font.height(row.cells[c], table.columnWidth[c] - padX));
        }
        const qreal previewHeight =
            row.preview.isEmpty()
                ? 0
                : preview.height(row.preview, table.width() - padX - px(12)) + cellPaddingY();
        table.rowHeight.push_back(height + padY + previewHeight);
        table.previewHeight.push_back(previewHeight);
    }
}

void ReportLayout::paginate(std::size_t index, const ReportSection& section)
{
    const Table& table = tables_[index];
    const qreal bottom = table.body.bottom();
    Page page;
    page.section = index;
    // A section's first page gets its title at the body top and its captions right below it.
    page.titleTop = table.body.top();
    qreal y = table.body.top() + table.titleHeight;
    page.captionTop = y;
    y += table.captionHeight;
    for (std::size_t r = 0; r < section.rows.size(); ++r) {
        const qreal height = table.rowHeight[r];
        // A row that would cross the bottom starts a new page headed by the captions, unless the
        // page has no rows yet. So a row taller than the page is still placed, and the loop always
        // advances.
        if (y + height > bottom && !page.rows.empty()) {
            pages_.push_back(std::move(page));
            page = Page{};
            page.section = index;
            page.captionTop = table.body.top();
            y = table.body.top() + table.captionHeight;
        }
        page.rows.push_back({r, y});
        y += height;
    }
    if (table.footnoteHeight > 0) {
        // A footnote that does not fit moves to a page of its own, with no captions and no rows.
        if (y + table.footnoteHeight > bottom) {
            pages_.push_back(std::move(page));
            page = Page{};
            page.section = index;
            y = table.body.top();
        }
        // footnoteHeight already counts the gap, which is also added here to the footnote's top.
        page.footnoteTop = y + px(footnoteGapPoints);
    }
    // The last page is always pushed, so every section yields at least one page, even with no
    // rows.
    pages_.push_back(std::move(page));
}

}  // namespace kilvar

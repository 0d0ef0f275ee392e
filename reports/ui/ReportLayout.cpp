#include "reports/ui/ReportLayout.h"

#include <QPaintDevice>

#include <algorithm>
#include <numeric>

namespace kilvar {

namespace {

constexpr qreal titleGapPoints = 8;
constexpr qreal footnoteGapPoints = 8;
constexpr qreal minimumTextColumnEms = 4;

QFont reportFont(qreal points, bool bold = false)
{
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The widest word of a text: a wrapping column is never narrower than its caption's words.
qreal widestWord(const QString& text, TextMeasure& measure)
{
    qreal widest = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        widest = std::max(widest, measure.width(word));
    return widest;
}

// Shares the width among columns that wrap: each takes what it needs when that is less than an
// equal share of what is left, the others split the rest equally. Short texts (dates) stay on one
// line and long ones (addresses) wrap.
std::vector<qreal> shareWidth(qreal space, const std::vector<qreal>& wanted)
{
    std::vector<qreal> widths(wanted.size(), 0);
    std::vector<std::size_t> open(wanted.size());
    std::iota(open.begin(), open.end(), 0);
    bool settled = false;
    while (!open.empty() && !settled) {
        const qreal share = space / static_cast<qreal>(open.size());
        settled = true;
        for (auto it = open.begin(); it != open.end();) {
            if (wanted[*it] <= share) {
                widths[*it] = wanted[*it];
                space -= wanted[*it];
                it = open.erase(it);
                settled = false;
            } else {
                ++it;
            }
        }
        if (settled)
            for (const std::size_t column : open)
                widths[column] = share;
    }
    return widths;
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
    table.titleHeight = title.height(section.title, table.width()) + px(titleGapPoints);
    table.footnoteHeight =
        section.footnote.isEmpty() ? 0 : body.height(section.footnote, table.width()) + px(footnoteGapPoints);
    return table;
}

void ReportLayout::columnWidths(const ReportSection& section, TextMeasure& body, TextMeasure& bold,
                                Table& table) const
{
    const std::size_t count = section.columns.size();
    const qreal padding = 2 * cellPaddingX();
    std::vector<qreal> wanted(count, 0);
    std::vector<qreal> least(count, 0);
    for (std::size_t c = 0; c < count; ++c) {
        const ReportColumn& column = section.columns[c];
        wanted[c] = column.wraps ? bold.width(column.caption) : widestWord(column.caption, bold);
        least[c] = std::max(widestWord(column.caption, bold),
                            column.wraps ? minimumTextColumnEms * body.lineHeight() : 0);
        if (column.checkBox)
            wanted[c] = std::max(wanted[c], body.lineHeight());
    }
    for (const ReportRow& row : section.rows) {
        if (row.kind == ReportRow::Kind::blank)
            continue;
        TextMeasure& font = row.kind == ReportRow::Kind::plain ? body : bold;
        for (std::size_t c = 0; c < count && c < row.cells.size(); ++c) {
            if (section.columns[c].checkBox || (row.kind == ReportRow::Kind::label && c + 1 < count))
                continue;  // a label runs across the columns
            wanted[c] = std::max(wanted[c], font.width(row.cells[c]));
        }
    }
    for (std::size_t c = 0; c < count; ++c) {
        wanted[c] += padding;
        least[c] = std::min(least[c] + padding, wanted[c]);
    }

    qreal fixed = 0;
    std::vector<qreal> wrapping;
    for (std::size_t c = 0; c < count; ++c)
        section.columns[c].wraps ? wrapping.push_back(wanted[c]) : void(fixed += wanted[c]);
    const qreal space = table.width() - fixed;
    std::vector<qreal> shared = shareWidth(space, wrapping);

    table.columnWidth.assign(count, 0);
    qreal wrappingTotal = 0;
    for (std::size_t c = 0, w = 0; c < count; ++c) {
        const bool wraps = section.columns[c].wraps;
        table.columnWidth[c] = wraps ? std::max(shared[w++], least[c]) : wanted[c];
        wrappingTotal += wraps ? table.columnWidth[c] : 0;
    }
    // Spare width goes to every column in proportion, so that the table fills the page width; the
    // width of texts that do not fit comes from the columns that wrap.
    const qreal total = std::accumulate(table.columnWidth.begin(), table.columnWidth.end(), 0.0);
    const bool shrinkWrapping = total > table.width() && wrappingTotal > 0 && space > 0;
    const qreal scale = shrinkWrapping ? space / wrappingTotal : table.width() / total;
    for (std::size_t c = 0; c < count && total > 0; ++c)
        if (!shrinkWrapping || section.columns[c].wraps)
            table.columnWidth[c] *= scale;
    table.columnLeft.assign(count, table.body.left());
    for (std::size_t c = 1; c < count; ++c)
        table.columnLeft[c] = table.columnLeft[c - 1] + table.columnWidth[c - 1];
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
        qreal height = body.lineHeight();
        if (row.kind == ReportRow::Kind::label) {
            const qreal span =
                table.columnLeft[count - 1] - table.columnLeft[std::min<std::size_t>(1, count - 1)];
            height = std::max(bold.height(row.cells[1], span - padX),
                              bold.height(row.cells.back(), table.columnWidth[count - 1] - padX));
        } else if (row.kind != ReportRow::Kind::blank) {
            TextMeasure& font = row.kind == ReportRow::Kind::total ? bold : body;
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
    page.titleTop = table.body.top();
    qreal y = table.body.top() + table.titleHeight;
    page.captionTop = y;
    y += table.captionHeight;
    for (std::size_t r = 0; r < section.rows.size(); ++r) {
        const qreal height = table.rowHeight[r];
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
        if (y + table.footnoteHeight > bottom) {
            pages_.push_back(std::move(page));
            page = Page{};
            page.section = index;
            y = table.body.top();
        }
        page.footnoteTop = y + px(footnoteGapPoints);
    }
    pages_.push_back(std::move(page));
}

}  // namespace kilvar

#pragma once

#include "reports/ui/ReportSection.h"
#include "reports/ui/TextMeasure.h"

#include <QFont>
#include <QRectF>

#include <cstddef>
#include <optional>
#include <vector>

class QPaintDevice;

namespace kilvar {

// Where the parts of a print lie on its pages, in the paint device's pixels: each section starts a
// page with its title; the column captions head every page of its table; rows never split; the
// footnote follows the last row.
class ReportLayout {
public:
    struct Fonts {
        QFont body;
        QFont bold;
        QFont preview;
        QFont title;
        QFont pageText;  // the page header and footer
    };

    // One section's table: its columns and the height of each row.
    struct Table {
        QRectF body;  // the page inside the margins
        Fonts fonts;
        std::vector<qreal> columnLeft;
        std::vector<qreal> columnWidth;
        qreal captionHeight = 0;
        qreal titleHeight = 0;
        qreal footnoteHeight = 0;
        std::vector<qreal> rowHeight;      // with its preview line
        std::vector<qreal> previewHeight;  // 0 for a row without one
        qreal width() const { return body.width(); }
    };

    struct PlacedRow {
        std::size_t row = 0;
        qreal top = 0;
    };

    struct Page {
        std::size_t section = 0;
        std::optional<qreal> titleTop;
        std::optional<qreal> captionTop;  // none on a page that holds only the footnote
        std::vector<PlacedRow> rows;
        std::optional<qreal> footnoteTop;
    };

    ReportLayout(const std::vector<ReportSection>& sections, QPaintDevice& device, QSizeF pagePixels);

    const std::vector<Page>& pages() const { return pages_; }
    const Table& table(std::size_t section) const { return tables_[section]; }
    // Device pixels of a length in points.
    qreal px(qreal points) const { return points * dpi_ / 72.0; }
    qreal cellPaddingX() const { return px(3); }
    qreal cellPaddingY() const { return px(2); }
    QSizeF pageSize() const { return pageSize_; }

private:
    Table measure(const ReportSection& section, QPaintDevice& device);
    void columnWidths(const ReportSection& section, TextMeasure& body, TextMeasure& bold, Table& table) const;
    void rowHeights(const ReportSection& section, TextMeasure& body, TextMeasure& bold, TextMeasure& preview,
                    Table& table) const;
    void paginate(std::size_t index, const ReportSection& section);

    qreal dpi_;
    QSizeF pageSize_;
    std::vector<Table> tables_;
    std::vector<Page> pages_;
};

// The fonts of a section whose table text has the given size.
ReportLayout::Fonts reportFonts(qreal bodyPoints);

}  // namespace kilvar

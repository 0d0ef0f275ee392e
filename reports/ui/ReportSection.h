#pragma once

#include "reports/PrintReport.h"

#include <QMarginsF>
#include <QString>

#include <vector>

namespace kilvar {

// A column of a printed report table.
struct ReportColumn {
    QString caption;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wraps = true;      // long texts wrap onto more lines; numbers keep their width
    bool checkBox = false;  // cells show a tick box, ticked when the cell is not empty
};

struct ReportRow {
    // A label row's text starts in the second column and runs up to the last, which holds its
    // value; a blank row shows nothing.
    enum class Kind { plain, blank, label, total };
    Kind kind = Kind::plain;
    std::vector<QString> cells;  // one per column
    QString preview;             // a line under the row across the table: the trip's comment
};

// One report of a print: its title on the first page, its table with the column captions on every
// page, and its footnote after the last row.
struct ReportSection {
    QString title;
    QString documentCaption;
    std::vector<ReportColumn> columns;
    std::vector<ReportRow> rows;
    QString footnote;
    QMarginsF marginsInch;  // left, top, right, bottom
    qreal fontPoints = 8;
};

inline constexpr qreal reportHeaderFooterInch = 0.2;

// The summary grid's visible columns: portrait, margins of half an inch.
ReportSection summarySection(const SummaryGrid& grid, const QString& footnote);
// The detail report: margins of 0.4 inch left and right, half an inch top and bottom.
ReportSection detailSection(const DetailReport& report, const QString& footnote);

// The sections a print shows, summary pages before detail pages.
std::vector<ReportSection> reportSections(const ReportPrint& print);

}  // namespace kilvar

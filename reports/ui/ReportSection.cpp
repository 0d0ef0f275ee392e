/*
 * Turns the summary grid and the detail report into printable sections. Each section holds a
 * title, margins, a font size, column captions with alignment, wrapping and tick boxes, and rows
 * with their cells converted from UTF-8. The summary keeps only the visible grid columns and maps
 * each grid row onto them. The detail report has a fixed set of eight columns. reportSections
 * collects the sections the print asks for.
 */
#include "reports/ui/ReportSection.h"

namespace kilvar {

namespace {

QString qText(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

constexpr Qt::Alignment numberAlignment = Qt::AlignRight;

bool isNumberColumn(std::size_t column)
{
    // summaryId and every column from summaryStart onward count as numbers: right-aligned and not
    // wrapping.
    return column == summaryId || column >= summaryStart;
}

ReportSection sectionOf(const QString& title, const QString& documentCaption, const QString& footnote)
{
    ReportSection section;
    section.title = title;
    section.documentCaption = documentCaption;
    section.footnote = footnote;
    return section;
}

}  // namespace

ReportSection summarySection(const SummaryGrid& grid, const QString& footnote)
{
    ReportSection section = sectionOf(qText(summaryReportTitle), QStringLiteral("Report_Summary"), footnote);
    section.marginsInch = QMarginsF(0.5, 0.5, 0.5, 0.5);
    section.fontPoints = 8.5;
    std::vector<std::size_t> shown;
    for (std::size_t column = 0; column < summaryColumnCount; ++column) {
        // Hidden columns are left out of both captions and cells; shown records which grid column
        // each printed column comes from.
        if (!grid.visible[column])
            continue;
        shown.push_back(column);
        const bool number = isNumberColumn(column);
        section.columns.push_back(
            {qText(grid.captions[column]), number ? numberAlignment : Qt::AlignLeft, !number, false});
    }
    for (const SummaryGridRow& row : grid.rows) {
        ReportRow& printed = section.rows.emplace_back();
        printed.cells.resize(shown.size());
        switch (row.kind) {
        case SummaryGridRow::Kind::car:
            for (std::size_t i = 0; i < shown.size(); ++i)
                printed.cells[i] = qText(row.cells[shown[i]]);
            break;
        case SummaryGridRow::Kind::label:
            printed.kind = ReportRow::Kind::label;
            // Label rows do not follow visibility. The make goes to printed cell 1 and the total
            // to the last printed cell, so this needs at least two visible columns.
            printed.cells[1] = qText(row.cells[summaryMake]);
            printed.cells.back() = qText(row.cells[summaryTotal]);
            break;
        case SummaryGridRow::Kind::blank:
            // Blank rows keep one empty cell per column.
            printed.kind = ReportRow::Kind::blank;
            break;
        }
    }
    return section;
}

ReportSection detailSection(const DetailReport& report, const QString& footnote)
{
    ReportSection section = sectionOf(qText(detailReportTitle), QStringLiteral("Detail Report"), footnote);
    section.marginsInch = QMarginsF(0.4, 0.5, 0.4, 0.5);
    section.fontPoints = 8;
    section.columns = {
        {QStringLiteral("No"), numberAlignment, false, false},
        {QStringLiteral("Car"), numberAlignment, false, false},
        {QStringLiteral("Work"), Qt::AlignHCenter, false, true},
        {qText(report.distanceCaption), numberAlignment, false, false},
        {QStringLiteral("Start Date Time"), Qt::AlignLeft, true, false},
        {QStringLiteral("End Date Time"), Qt::AlignLeft, true, false},
        {QStringLiteral("Start Address"), Qt::AlignLeft, true, false},
        {QStringLiteral("End Address"), Qt::AlignLeft, true, false},
    };
    section.rows.reserve(report.rows.size());
    for (const DetailReportRow& row : report.rows) {
        ReportRow& printed = section.rows.emplace_back();
        printed.kind = row.total ? ReportRow::Kind::total : ReportRow::Kind::plain;
        // The total row's number only sorts it last; it has no meaning on paper.
        printed.cells = {row.total ? QString() : QString::number(row.no),
                         row.total ? QString() : QString::number(row.carId),
                         row.work ? QStringLiteral("1") : QString(),
                         qText(row.distance),
                         qText(row.startDateTime),
                         qText(row.endDateTime),
                         qText(row.startAddress),
                         qText(row.endAddress)};
        // The comment is carried as the preview line printed under the row.
        printed.preview = qText(row.comment);
    }
    return section;
}

std::vector<ReportSection> reportSections(const ReportPrint& print)
{
    std::vector<ReportSection> sections;
    // When the print shows neither report, the list is empty.
    if (print.showsSummary())
        sections.push_back(summarySection(print.summary, qText(print.summaryFootnote)));
    if (print.showsDetail())
        sections.push_back(detailSection(print.detail, qText(print.detailFootnote)));
    return sections;
}

}  // namespace kilvar

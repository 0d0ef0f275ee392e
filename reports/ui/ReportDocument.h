#pragma once

#include "reports/ui/ReportPaper.h"
#include "reports/ui/ReportSection.h"

#include <QPageSize>
#include <QString>

#include <vector>

class QPagedPaintDevice;

namespace kilvar {

// A print of one or more report sections, one after the other, on pages of its paper (the
// locale's, unless told): the date and time of printing at the top left of each page, "Page N of
// M" at the bottom right.
class ReportDocument {
public:
    ReportDocument(std::vector<ReportSection> sections, QString printedAt,
                   QPageSize paper = localeReportPaper(QLocale()));

    const std::vector<ReportSection>& sections() const { return sections_; }
    const QString& printedAt() const { return printedAt_; }
    const QPageSize& paper() const { return paper_; }
    // "Report_Summary", "Detail Report", or the print title of a composition.
    QString documentCaption() const;

    // Paints every page on the device, which it sets to the document's paper, portrait, without
    // margins of its own unless told to keep the device's paper; returns the number of pages, 0
    // when the device could not be painted on or its painting not ended.
    int print(QPagedPaintDevice& device, bool keepPaper = false) const;

private:
    std::vector<ReportSection> sections_;
    QString printedAt_;
    QPageSize paper_;
};

inline constexpr const char* printTitle = "Kilvar Print Title";

}  // namespace kilvar

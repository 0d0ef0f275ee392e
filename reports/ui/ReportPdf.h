#pragma once

#include "common/Status.h"
#include "reports/ui/ReportDocument.h"

#include <QString>

#include <string_view>

namespace kilvar {

// Writes the document to a PDF file with the given title, as every export is written (OutputFile):
// under a temporary name beside the file, which takes the file's name only once the whole PDF is
// there and flushed, so that a full disk or a stop midway leaves an earlier report of that name as
// it was. Before that the writer must have finished: its painting ended, every byte taken, and the
// PDF closed by its trailer. The message says what went wrong: "Unable to save file: r.pdf (Unable
// to write r.pdf.tmp812_0: No space left on device)". "-" writes to the standard output.
Status writeReportPdf(const ReportDocument& document, const QString& path, const QString& title);

// Whether the bytes end a PDF file: its cross-reference offset and the end-of-file mark.
bool endsWithPdfTrailer(std::string_view tail);

}  // namespace kilvar

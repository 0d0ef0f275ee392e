#include "reports/ui/ReportDocument.h"
#include "common/ui/RecentFolders.h"
#include "reports/ui/ReportLayout.h"
#include "reports/ui/ReportPreview.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QToolBar>

#include <gtest/gtest.h>

#include <numeric>

namespace kilvar::test {
namespace {

// A detail report of `trips` trips whose addresses wrap, with a comment on every third.
DetailReport detailOf(int trips)
{
    DetailReport report;
    report.distanceCaption = "Miles";
    for (int i = trips; i > 0; --i) {
        DetailReportRow& row = report.rows.emplace_back();
        row.no = i;
        row.work = i % 2 == 0;
        row.distance = "12.5";
        row.startDateTime = "12/31/2013 11:59:59 PM";
        row.endDateTime = "1/1/2014 12:10:00 AM";
        row.startAddress = "1234 Lakeshore Boulevard/ Springfield/ IL 62701/ USA";
        row.endAddress = "Calle del Ni\xc3\xb1o/ Austin/ TX 78701/ USA";
        if (i % 3 == 0)
            row.comment = "Site visit at the harbour office, then lunch with the client";
    }
    report.tripCount = report.rows.size();
    DetailReportRow& total = report.rows.emplace_back();
    total.total = true;
    total.distance = "1250";
    total.startDateTime = "TOTAL";
    return report;
}

SummaryGrid summaryGrid()
{
    SummaryGrid grid;
    grid.captions = {"Id",       "Make",    "Model", "Vin No.", "Start Miles", "End Miles",
                     "Personal", "Est. P.", "Work",  "Est. W.", "Total"};
    grid.visible.fill(true);
    grid.visible[summaryEstimatedPersonal] = grid.visible[summaryEstimatedWork] = false;
    SummaryGridRow car;
    car.kind = SummaryGridRow::Kind::car;
    car.cells = {"1",     "FORD", "FOCUS",  "1FAFP34N55W000001", "48210", "49210", "100.0", "0.0",
                 "900.0", "0.0",  "1,000.0"};
    SummaryGridRow label;
    label.kind = SummaryGridRow::Kind::label;
    label.cells[summaryMake] = "PERSONAL ESTIMATED MILES";
    label.cells[summaryTotal] = "12,345.6";
    grid.rows = {car, SummaryGridRow{}, label};
    return grid;
}

void makeA4(QPdfWriter& writer)
{
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}

TEST(ReportLayout, EveryRowOnceInOrderInsideThePagesWithCaptionsOnEachPage)
{
    TempFolder folder;
    QPdfWriter writer(QString::fromStdString((folder / "layout.pdf").string()));
    const std::vector<ReportSection> sections{
        summarySection(summaryGrid(), QStringLiteral("Parameters used: x")),
        detailSection(detailOf(200), QStringLiteral("Parameters used: y"))};
    makeA4(writer);
    const ReportLayout layout(sections, writer, QSizeF(writer.width(), writer.height()));
    const auto& pages = layout.pages();
    ASSERT_GT(pages.size(), 3u);
    EXPECT_EQ(pages[0].section, 0u);
    EXPECT_TRUE(pages[0].footnoteTop.has_value()) << "the summary fits its first page";
    EXPECT_EQ(pages[1].section, 1u) << "the detail report starts a page";

    std::vector<std::size_t> seen[2];
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const ReportLayout::Page& page = pages[p];
        const ReportLayout::Table& table = layout.table(page.section);
        EXPECT_EQ(page.titleTop.has_value(), p <= 1) << "a title on each section's first page";
        ASSERT_TRUE(page.captionTop.has_value() || page.rows.empty());
        qreal y = page.captionTop.value_or(table.body.top()) + table.captionHeight;
        for (const ReportLayout::PlacedRow& row : page.rows) {
            EXPECT_DOUBLE_EQ(row.top, y);
            y += table.rowHeight[row.row];
            EXPECT_LE(y, table.body.bottom() + 0.01) << "page " << p;
            seen[page.section].push_back(row.row);
        }
        if (page.footnoteTop) {
            EXPECT_GE(*page.footnoteTop, y);
        }
    }
    for (std::size_t s = 0; s < 2; ++s) {
        std::vector<std::size_t> all(sections[s].rows.size());
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(seen[s], all);
    }
    EXPECT_TRUE(pages.back().footnoteTop.has_value());
}

TEST(ReportLayout, ColumnsFillThePageWidthAndKeepTheirCaptionsWhole)
{
    TempFolder folder;
    QPdfWriter writer(QString::fromStdString((folder / "columns.pdf").string()));
    const std::vector<ReportSection> sections{summarySection(summaryGrid(), {}),
                                              detailSection(detailOf(5), {})};
    makeA4(writer);
    const ReportLayout layout(sections, writer, QSizeF(writer.width(), writer.height()));
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const ReportLayout::Table& table = layout.table(s);
        const qreal total = std::accumulate(table.columnWidth.begin(), table.columnWidth.end(), 0.0);
        EXPECT_NEAR(total, table.body.width(), 0.5);
        TextMeasure bold(table.fonts.bold, &writer);
        for (std::size_t c = 0; c < sections[s].columns.size(); ++c) {
            if (sections[s].columns[c].wraps)
                continue;
            EXPECT_GE(table.columnWidth[c] - 2 * layout.cellPaddingX(),
                      bold.width(sections[s].columns[c].caption))
                << sections[s].columns[c].caption.toStdString();
        }
    }
    // A4 less 0.4 inch on each side for the detail report, less 0.5 inch for the summary.
    EXPECT_NEAR(layout.table(1).body.width(), 300 * (8.2677 - 0.8), 2);
    EXPECT_NEAR(layout.table(0).body.width(), 300 * (8.2677 - 1.0), 2);
    EXPECT_GT(layout.table(1).rowHeight[2], layout.table(1).rowHeight[1]) << "trip 3 has a comment line";
}

TEST(ReportDocument, WritesAPdfOfAllPages)
{
    TempFolder folder;
    const ReportDocument document({detailSection(detailOf(120), QStringLiteral("Parameters used: y"))},
                                  QStringLiteral("3/15/2013 8:05:00 AM"));
    EXPECT_EQ(document.documentCaption(), QStringLiteral("Detail Report"));
    const QString path = QString::fromStdString((folder / "detail.pdf").string());
    ASSERT_TRUE(writeReportPdf(document, path, QStringLiteral("New Report")).ok());
    const std::string bytes = readBytes(folder / "detail.pdf");
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_NE(bytes.find("/Type /Page"), std::string::npos);

    const Status refused = writeReportPdf(
        document, QString::fromStdString((folder / "none" / "x.pdf").string()), QStringLiteral("New Report"));
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("Unable to save file: "), std::string::npos);
}

TEST(ReportPreviewDialog, KilvarPrintPreviewExportsThePdfUnderTheProposedName)
{
    TempFolder folder;
    ScriptedPrompter prompter;
    const ReportDocument document({summarySection(summaryGrid(), {}), detailSection(detailOf(3), {})},
                                  QStringLiteral("now"));
    EXPECT_EQ(document.documentCaption(), QStringLiteral("Kilvar Print Title"));
    ReportPreviewDialog dialog(document, prompter);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kilvar Print Preview"));
    ASSERT_NE(dialog.findChild<QToolBar*>(), nullptr);
    EXPECT_TRUE(dialog.findChild<QToolBar*>()->actions().contains(dialog.exportPdfAction()));

    // The first PDF is proposed in the documents folder; the next where the last one went.
    RecentFolders folders;
    dialog.setRecentFolders(&folders);
    QSignalSpy written(&dialog, &ReportPreviewDialog::pdfWritten);
    const QString path = QString::fromStdString((folder / "NewSummaryMileReport.pdf").string());
    prompter.answerSaveFile(path);
    dialog.exportPdfAction()->trigger();
    ASSERT_EQ(prompter.calls().size(), 1u);
    const Prompter::FileDialog& asked = *prompter.calls()[0].dialog;
    EXPECT_EQ(asked.fileName, QStringLiteral("NewSummaryMileReport"));
    EXPECT_EQ(asked.defaultSuffix, QStringLiteral("pdf"));
    EXPECT_EQ(asked.folder, RecentFolders::documentsFolder());
    EXPECT_EQ(readBytes(folder / "NewSummaryMileReport.pdf").substr(0, 5), "%PDF-");
    // The preview says what it wrote, and the main window hears of it.
    EXPECT_EQ(dialog.savedText(), QStringLiteral("Saved NewSummaryMileReport.pdf"));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0][0].toString(), path);

    prompter.answerSaveFile(QString::fromStdString((folder / "missing" / "x.pdf").string()));
    dialog.exportPdf();
    EXPECT_EQ(prompter.calls()[1].dialog->folder.toStdString(), folder.path().string());
    ASSERT_EQ(prompter.texts(ScriptedPrompter::Kind::Error).size(), 1);
    EXPECT_TRUE(
        prompter.texts(ScriptedPrompter::Kind::Error)[0].startsWith(QStringLiteral("Unable to save file: ")));
    EXPECT_EQ(written.size(), 1) << "nothing written, nothing said";
    EXPECT_EQ(dialog.savedText(), QStringLiteral("Saved NewSummaryMileReport.pdf"));
}

}  // namespace
}  // namespace kilvar::test

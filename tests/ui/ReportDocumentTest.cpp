/*
 * Builds report sections from detail and summary data through summarySection and detailSection,
 * lays them out with ReportLayout on a QPdfWriter page, and prints or exports them through
 * ReportDocument and ReportPreviewDialog. The layout tests trace the placed geometry: every row
 * once, in order, inside each page's body and below its caption, with column widths that add up to
 * the body width and captions and car texts that keep to one line. The paper tests cover the paper
 * chosen from a locale and a document printing on its own paper. The export tests check the PDF
 * bytes and trailer, the exact failure messages, the folder proposed next, and refusal to write
 * over a data file, even through a link.
 */
#include "reports/ui/ReportDocument.h"
#include "common/ui/RecentFolders.h"
#include "reports/ui/ReportLayout.h"
#include "reports/ui/ReportPdf.h"
#include "reports/ui/ReportPreview.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TempFolder.h"

#include <QAction>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QToolBar>

#include <gtest/gtest.h>

#include <array>
#include <numeric>

namespace kilvar::test {
namespace {

// A detail report of `trips` trips whose addresses wrap, with a comment on every third.
DetailReport detailOf(int trips)
{
    // Rows run from trip `trips` down to 1, with even numbers marked as work trips. tripCount is
    // taken before the total row is appended, so rows.size() is trips + 1. In detailOf(5) the rows
    // are trips 5, 4, 3, 2, 1 and then the total; index 2 is trip 3, which gets the comment.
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
    // Counts only the trip rows; the total row is appended after this.
    report.tripCount = report.rows.size();
    DetailReportRow& total = report.rows.emplace_back();
    total.total = true;
    total.distance = "1250";
    total.startDateTime = "TOTAL";
    return report;
}

SummaryGrid summaryGrid()
{
    // Eleven captions. Every column is visible except the two estimated ones, and the rows are one
    // car, an empty row, and a label row with text only in its make and total cells.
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
    // At 300 dpi with no page margins, the writer's width and height are the whole sheet in device
    // pixels: A4's 8.2677 inches become about 2480. The report's margins come from the layout
    // instead.
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
}

// A summary of cars with long makes, models and VINs, as the logger holds them (20 letters at most).
SummaryGrid fleetGrid()
{
    // Starts from summaryGrid, removes its car at index 0, then inserts four cars at indexes 0 to
    // 3. The result is four cars, the empty row and the label row, with the end miles left empty.
    SummaryGrid grid = summaryGrid();
    const std::array<std::array<const char*, 3>, 4> cars{
        {{"Mercedes-Benz", "Sprinter 2500 Cargo", "WD3PE7CD5JP123456"},
         {"Chevrolet", "Silverado 2500HD LTZ", "1GC1KVEG8FF123456"},
         {"Volkswagen", "Transporter T6.1", "WV1ZZZ7HZLH012345"},
         {"UNKNOWN", "UNKNOWN", "UNKNOWN"}}};
    grid.rows.erase(grid.rows.begin());
    for (std::size_t i = 0; i < cars.size(); ++i) {
        SummaryGridRow car;
        car.kind = SummaryGridRow::Kind::car;
        car.cells = {std::to_string(i + 1),
                     cars[i][0],
                     cars[i][1],
                     cars[i][2],
                     "148210",
                     "",
                     "1,100.0",
                     "0.0",
                     "12,900.0",
                     "0.0",
                     "14,000.0"};
        // Inserting at i keeps the cars in array order ahead of the empty and label rows.
        grid.rows.insert(grid.rows.begin() + static_cast<std::ptrdiff_t>(i), car);
    }
    return grid;
}

TEST(ReportLayout, EveryRowOnceInOrderInsideThePagesWithCaptionsOnEachPage)
{
    TempFolder folder;
    QPdfWriter writer(QString::fromStdString((folder / "layout.pdf").string()));
    const std::vector<ReportSection> sections{
        summarySection(summaryGrid(), QStringLiteral("Parameters used: x")),
        detailSection(detailOf(200), QStringLiteral("Parameters used: y"))};
    makeA4(writer);
    // The layout is given the whole sheet, because makeA4 set no page margins.
    const ReportLayout layout(sections, writer, QSizeF(writer.width(), writer.height()));
    const auto& pages = layout.pages();
    ASSERT_GT(pages.size(), 3u);
    EXPECT_EQ(pages[0].section, 0u);
    // A footnote on page 0 means the summary ended there.
    EXPECT_TRUE(pages[0].footnoteTop.has_value()) << "the summary fits its first page";
    EXPECT_EQ(pages[1].section, 1u) << "the detail report starts a page";

    // Row indexes seen, one list per section, in page order.
    std::vector<std::size_t> seen[2];
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const ReportLayout::Page& page = pages[p];
        const ReportLayout::Table& table = layout.table(page.section);
        // Titles appear on pages 0 and 1 only, which are each section's first page because the
        // summary takes a single page.
        EXPECT_EQ(page.titleTop.has_value(), p <= 1) << "a title on each section's first page";
        // A page may lack a caption only if it holds no rows.
        ASSERT_TRUE(page.captionTop.has_value() || page.rows.empty());
        // The first row sits right under the caption: at its top, or at the body's top if there is
        // none, plus the caption height. Each later row starts where the one before ended.
        qreal y = page.captionTop.value_or(table.body.top()) + table.captionHeight;
        for (const ReportLayout::PlacedRow& row : page.rows) {
            EXPECT_DOUBLE_EQ(row.top, y);
            y += table.rowHeight[row.row];
            // The 0.01 tolerance allows for rounding in the summed floating-point heights.
            EXPECT_LE(y, table.body.bottom() + 0.01) << "page " << p;
            seen[page.section].push_back(row.row);
        }
        if (page.footnoteTop) {
            EXPECT_GE(*page.footnoteTop, y);
        }
    }
    // Every row index from 0 to n - 1 appears exactly once and in order, so a page break neither
    // skips nor repeats a row.
    for (std::size_t s = 0; s < 2; ++s) {
        std::vector<std::size_t> all(sections[s].rows.size());
        std::iota(all.begin(), all.end(), 0);
        EXPECT_EQ(seen[s], all);
    }
    // The report's last page carries a footnote.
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
            // Wrapping columns may break their captions over lines, so only the others are
            // checked.
            if (sections[s].columns[c].wraps)
                continue;
            // The width left after padding on both sides must hold the bold caption on one line.
            EXPECT_GE(table.columnWidth[c] - 2 * layout.cellPaddingX(),
                      bold.width(sections[s].columns[c].caption))
                << sections[s].columns[c].caption.toStdString();
        }
    }
    // A4 less 0.4 inch on each side for the detail report, less 0.5 inch for the summary.
    EXPECT_NEAR(layout.table(1).body.width(), 300 * (8.2677 - 0.8), 2);
    // 300 × (8.2677 − 0.8) ≈ 2240 px for the detail body above, and 300 × 7.2677 ≈ 2180 px for the
    // summary body here.
    EXPECT_NEAR(layout.table(0).body.width(), 300 * (8.2677 - 1.0), 2);
    // In detailOf(5), row index 2 is trip 3 and row index 1 is trip 4.
    EXPECT_GT(layout.table(1).rowHeight[2], layout.table(1).rowHeight[1]) << "trip 3 has a comment line";
}

// Runs the one test below once per page size given in INSTANTIATE_TEST_SUITE_P.
class ReportLayoutOnPaper : public ::testing::TestWithParam<QPageSize::PageSizeId> {};

// On A4 and on US Letter: the columns fill the width inside the margins, and a car's make, model
// and VIN each stay on one line.
TEST_P(ReportLayoutOnPaper, KeepsTheCarsTextsOnOneLine)
{
    TempFolder folder;
    QPdfWriter writer(QString::fromStdString((folder / "paper.pdf").string()));
    writer.setResolution(300);
    const QPageSize paper(GetParam());
    writer.setPageLayout(QPageLayout(paper, QPageLayout::Portrait, QMarginsF()));
    const std::vector<ReportSection> sections{
        summarySection(fleetGrid(), QStringLiteral("Parameters used: x")), detailSection(detailOf(40), {})};
    const ReportLayout layout(sections, writer, QSizeF(writer.width(), writer.height()));
    // The page width in inches. On Letter's 8.5 inches this expects a summary body of 300 × 7.5 =
    // 2250 px and a detail body of 300 × 7.7 = 2310 px.
    const qreal inches = paper.size(QPageSize::Inch).width();
    EXPECT_NEAR(layout.table(0).body.width(), 300 * (inches - 1.0), 2);
    EXPECT_NEAR(layout.table(1).body.width(), 300 * (inches - 0.8), 2);

    const ReportLayout::Table& table = layout.table(0);
    const qreal total = std::accumulate(table.columnWidth.begin(), table.columnWidth.end(), 0.0);
    EXPECT_NEAR(total, table.body.width(), 0.5);
    TextMeasure body(table.fonts.body, &writer);
    // The first four rows are fleetGrid's cars, which it inserted ahead of the other rows.
    for (std::size_t r = 0; r < 4; ++r) {
        const ReportRow& row = sections[0].rows[r];
        for (const std::size_t column : {summaryMake, summaryModel, summaryVin})
            EXPECT_EQ(
                body.lineCount(row.cells[column], table.columnWidth[column] - 2 * layout.cellPaddingX()), 1)
                << row.cells[column].toStdString();
    }
}

// The name generator turns each page size into a readable test name.
INSTANTIATE_TEST_SUITE_P(Paper, ReportLayoutOnPaper, ::testing::Values(QPageSize::A4, QPageSize::Letter),
                         [](const auto& info) { return info.param == QPageSize::A4 ? "A4" : "Letter"; });

TEST(ReportLayout, AVinStaysWholeWhereTheTextsCannotAllKeepOneLine)
{
    TempFolder folder;
    QPdfWriter writer(QString::fromStdString((folder / "narrow.pdf").string()));
    makeA4(writer);
    SummaryGrid grid = fleetGrid();
    // Makes and models of 19 and 20 letters leave too little width for every car text to keep one
    // line. Only the VIN column is checked, and it must still hold each VIN whole.
    grid.rows[0].cells[summaryMake] = "INTERNATIONAL TRUCKS";
    grid.rows[0].cells[summaryModel] = "DURASTAR 4300 LP SBA";
    grid.rows[1].cells[summaryMake] = "FREIGHTLINER TRUCKS";
    grid.rows[1].cells[summaryModel] = "M2 106 CONVENTIONAL";
    const std::vector<ReportSection> sections{summarySection(grid, {})};
    const ReportLayout layout(sections, writer, QSizeF(writer.width(), writer.height()));
    const ReportLayout::Table& table = layout.table(0);
    TextMeasure body(table.fonts.body, &writer);
    for (std::size_t r = 0; r < 4; ++r)
        EXPECT_EQ(body.lineCount(sections[0].rows[r].cells[summaryVin],
                                 table.columnWidth[summaryVin] - 2 * layout.cellPaddingX()),
                  1);
}

TEST(ReportPaper, LetterWhereTheLocalePrintsOnIt)
{
    const struct {
        QLocale locale;
        QPageSize::PageSizeId paper;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), QPageSize::Letter},
        {QLocale(QLocale::English, QLocale::Canada), QPageSize::Letter},
        {QLocale(QLocale::French, QLocale::Canada), QPageSize::Letter},
        {QLocale(QLocale::Spanish, QLocale::Mexico), QPageSize::Letter},
        {QLocale(QLocale::Filipino, QLocale::Philippines), QPageSize::Letter},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), QPageSize::A4},
        {QLocale(QLocale::English, QLocale::Australia), QPageSize::A4},
        {QLocale(QLocale::German, QLocale::Germany), QPageSize::A4},
        {QLocale::c(), QPageSize::A4},
    };
    // Only these locales are checked: the US, Canada in both languages, Mexico and the Philippines
    // get Letter, while the rest, including the C locale, get A4.
    for (const auto& c : cases)
        EXPECT_EQ(localeReportPaper(c.locale).id(), c.paper) << c.locale.name().toStdString();
}

TEST(ReportDocument, PrintsOnItsPaper)
{
    TempFolder folder;
    const ReportDocument document({detailSection(detailOf(3), {})}, QStringLiteral("now"),
                                  QPageSize(QPageSize::Letter));
    QPdfWriter writer(QString::fromStdString((folder / "letter.pdf").string()));
    // Three trips fit on one page, and printing puts the writer on the document's Letter paper.
    ASSERT_EQ(document.print(writer), 1);
    EXPECT_EQ(writer.pageLayout().pageSize().id(), QPageSize::Letter);
}

TEST(ReportDocument, WritesAPdfOfAllPages)
{
    TempFolder folder;
    const ReportDocument document({detailSection(detailOf(120), QStringLiteral("Parameters used: y"))},
                                  QStringLiteral("3/15/2013 8:05:00 AM"));
    // A document with only a detail section takes "Detail Report" as its caption.
    EXPECT_EQ(document.documentCaption(), QStringLiteral("Detail Report"));
    const QString path = QString::fromStdString((folder / "detail.pdf").string());
    ASSERT_TRUE(writeReportPdf(document, path, QStringLiteral("New Report")).ok());
    const std::string bytes = readBytes(folder / "detail.pdf");
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_NE(bytes.find("/Type /Page"), std::string::npos);

    // The trailer shows that the writer finished the file rather than stopping partway.
    EXPECT_TRUE(endsWithPdfTrailer(bytes));

    // A path inside a folder that does not exist fails, with a message that starts with "Unable to
    // save file: ".
    const Status refused = writeReportPdf(
        document, QString::fromStdString((folder / "none" / "x.pdf").string()), QStringLiteral("New Report"));
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("Unable to save file: "), std::string::npos);
    // A device that is full: the writer's failure is the export's.
    EXPECT_EQ(writeReportPdf(document, QStringLiteral("/dev/full"), QStringLiteral("New Report")).message(),
              "Unable to save file: /dev/full (Unable to write /dev/full: No space left on device)");
}

// The end of a PDF that its writer finished, and ends that it did not.
TEST(ReportDocument, PdfTrailer)
{
    // A finished file has startxref, an offset and then %%EOF at the end. Either LF or CRLF line
    // ends are accepted, and a final newline is optional.
    EXPECT_TRUE(endsWithPdfTrailer("trailer\n<< /Size 9 >>\nstartxref\n1234\n%%EOF\n"));
    EXPECT_TRUE(endsWithPdfTrailer("startxref\r\n1234\r\n%%EOF"));
    EXPECT_FALSE(endsWithPdfTrailer("trailer\n<< /Size 9 >>\nstartxref\n12"));
    EXPECT_FALSE(endsWithPdfTrailer("4 0 obj\n<< /Length 5 >>\nstream\n"));
    // %%EOF with no startxref before it does not count as finished, and neither does an empty
    // file.
    EXPECT_FALSE(endsWithPdfTrailer("%%EOF\n"));
    EXPECT_FALSE(endsWithPdfTrailer(""));
}

TEST(ReportPreviewDialog, KilvarPrintPreviewExportsThePdfUnderTheProposedName)
{
    TempFolder folder;
    ScriptedPrompter prompter;
    const ReportDocument document({summarySection(summaryGrid(), {}), detailSection(detailOf(3), {})},
                                  QStringLiteral("now"));
    // With both a summary and a detail section, the caption is the combined title.
    EXPECT_EQ(document.documentCaption(), QStringLiteral("Kilvar Print Title"));
    ReportPreviewDialog dialog(document, prompter);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kilvar Print Preview"));
    ASSERT_NE(dialog.findChild<QToolBar*>(), nullptr);
    EXPECT_TRUE(dialog.findChild<QToolBar*>()->actions().contains(dialog.exportPdfAction()));

    // The first PDF is proposed in the documents folder; the next where the last one went.
    RecentFolders folders;
    // The dialog keeps the last folder used in this object.
    dialog.setRecentFolders(&folders);
    QSignalSpy written(&dialog, &ReportPreviewDialog::pdfWritten);
    const QString path = QString::fromStdString((folder / "NewSummaryMileReport.pdf").string());
    prompter.answerSaveFile(path);
    dialog.exportPdfAction()->trigger();
    // Triggering the export asks for a file exactly once.
    ASSERT_EQ(prompter.calls().size(), 1u);
    const Prompter::FileDialog& asked = *prompter.calls()[0].dialog;
    // The name is proposed without its suffix; "pdf" is passed separately as the default suffix.
    EXPECT_EQ(asked.fileName, QStringLiteral("NewSummaryMileReport"));
    EXPECT_EQ(asked.defaultSuffix, QStringLiteral("pdf"));
    EXPECT_EQ(asked.folder, RecentFolders::documentsFolder());
    EXPECT_EQ(readBytes(folder / "NewSummaryMileReport.pdf").substr(0, 5), "%PDF-");
    // The preview says what it wrote, and the main window hears of it.
    EXPECT_EQ(dialog.savedText(), QStringLiteral("Saved NewSummaryMileReport.pdf"));
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0][0].toString(), path);

    // The second export goes to a folder that does not exist.
    prompter.answerSaveFile(QString::fromStdString((folder / "missing" / "x.pdf").string()));
    dialog.exportPdf();
    // The second dialog still proposes the folder of the first PDF.
    EXPECT_EQ(prompter.calls()[1].dialog->folder.toStdString(), folder.path().string());
    ASSERT_EQ(prompter.texts(ScriptedPrompter::Kind::Error).size(), 1);
    EXPECT_TRUE(
        prompter.texts(ScriptedPrompter::Kind::Error)[0].startsWith(QStringLiteral("Unable to save file: ")));
    // A failed export neither emits pdfWritten nor changes the saved text.
    EXPECT_EQ(written.size(), 1) << "nothing written, nothing said";
    EXPECT_EQ(dialog.savedText(), QStringLiteral("Saved NewSummaryMileReport.pdf"));
}

// The PDF never lands on a file the trips were read with, by its name or through a link: the user
// is told, and the file stays as it was.
TEST(ReportPreviewDialog, ExportToPdfRefusesTheDataFile)
{
    TempFolder folder;
    ScriptedPrompter prompter;
    const auto data = folder / "12345.dat";
    writeBytes(data, "1,1,2,3/4/2013 8:15:02 AM\r\n");
    // trips.pdf is a link to the data file, so writing through it would overwrite the trips.
    std::filesystem::create_symlink(data, folder / "trips.pdf");
    const ReportDocument document({detailSection(detailOf(3), {})}, QStringLiteral("now"));
    // The files that must not be written, each given with a label that the error message uses.
    ReportPreviewDialog dialog(document, prompter, nullptr, {{"data file", data}});
    for (const char* name : {"12345.dat", "trips.pdf"}) {
        prompter.answerSaveFile(QString::fromStdString((folder / name).string()));
        dialog.exportPdf();
    }
    const QStringList errors = prompter.texts(ScriptedPrompter::Kind::Error);
    // Both attempts, by direct name and through the link, are refused with an error.
    ASSERT_EQ(errors.size(), 2);
    // The message quotes the output path as chosen, not the path the link points to, next to the
    // data file's path.
    EXPECT_EQ(errors[1],
              QString::fromStdString("The output " + (folder / "trips.pdf").string() + " is the data file " +
                                     data.string() + ": nothing was written. Give another output file."));
    // The data file still holds its original bytes.
    EXPECT_EQ(readBytes(data), "1,1,2,3/4/2013 8:15:02 AM\r\n");
}

}  // namespace
}  // namespace kilvar::test

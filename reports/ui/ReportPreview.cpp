/*
 * Shows a report in Qt's print preview and lets the user export it to PDF from there. The private
 * constructor receives a printer set to the document's paper with no margins. It passes the
 * printer to QPrintPreviewDialog and keeps ownership. Each repaint asks the document to print onto
 * the preview's printer. Export asks the Prompter for a path and refuses a path over one of the
 * trip inputs. It then remembers the folder, writes the PDF and reports the result in a label on
 * the preview's tool bar. PrintPreviewWindow builds a new dialog for each show.
 */
#include "reports/ui/ReportPreview.h"

#include "common/OutputFile.h"
#include "common/ui/Prompter.h"
#include "common/ui/RecentFolders.h"
#include "reports/ui/ReportPdf.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>

namespace kilvar {

namespace {

std::unique_ptr<QPrinter> reportPrinter(const ReportDocument& document)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // The report draws its own margins, which differ between the summary and the detail pages.
    printer->setFullPage(true);
    printer->setPageLayout(QPageLayout(document.paper(), QPageLayout::Portrait, QMarginsF()));
    printer->setDocName(document.documentCaption());
    return printer;
}

}  // namespace

QPageSize defaultReportPaper(const QLocale& locale)
{
    // An invalid size from the default printer falls back to the locale's paper.
    const QPageSize printers = QPrinterInfo::defaultPrinter().defaultPageSize();
    return printers.isValid() ? printers : localeReportPaper(locale);
}

ReportPreviewDialog::ReportPreviewDialog(const ReportDocument& document, Prompter& prompter, QWidget* parent,
                                         Inputs inputs)
    : ReportPreviewDialog(reportPrinter(document), document, prompter, parent, std::move(inputs))
{}

ReportPreviewDialog::ReportPreviewDialog(std::unique_ptr<QPrinter> printer, const ReportDocument& document,
                                         Prompter& prompter, QWidget* parent, Inputs inputs)
    : QPrintPreviewDialog(printer.get(), parent), printer_(std::move(printer)), document_(document),
      prompter_(prompter), inputs_(std::move(inputs))
{
    setObjectName(QStringLiteral("dxComponentPrinter1"));
    setWindowTitle(QString::fromLatin1(caption));
    // Large enough to read a page; the main window's size when there is one.
    resize(parent != nullptr ? parent->window()->size() * 0.9 : QSize(900, 800));
    // The paper and orientation chosen in the page setup stay; the report keeps its own margins.
    connect(this, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* target) { document_.print(*target, true); });
    exportPdf_ =
        new QAction(QIcon::fromTheme(QStringLiteral("document-save-as")), tr("Export to PDF..."), this);
    exportPdf_->setObjectName(QStringLiteral("exportPdfAction"));
    exportPdf_->setToolTip(tr("Save the report as a PDF file"));
    connect(exportPdf_, &QAction::triggered, this, &ReportPreviewDialog::exportPdf);
    saved_ = new QLabel(this);
    saved_->setObjectName(QStringLiteral("pdfSavedText"));
    saved_->setContentsMargins(6, 0, 6, 0);
    // The action and label go on the first tool bar found, and only if there is one; the action
    // stays reachable through exportPdfAction().
    if (auto* toolBar = findChild<QToolBar*>()) {
        toolBar->addSeparator();
        toolBar->addAction(exportPdf_);
        toolBar->addWidget(saved_);
    }
}

ReportPreviewDialog::~ReportPreviewDialog() = default;

void ReportPreviewDialog::exportPdf()
{
    const QString folder = folders_ != nullptr ? folders_->folder(RecentFolders::Kind::reportPdf)
                                               : RecentFolders::documentsFolder();
    const std::optional<QString> path =
        prompter_.saveFile({tr("Export to PDF"), folder, QString::fromLatin1(pdfFileName),
                            tr("PDF Document (*.pdf)"), QStringLiteral("pdf")});
    // A cancelled dialog or an empty name writes nothing and leaves the saved label as it was.
    if (!path || path->isEmpty())
        return;
    // A non-empty message means the path would overwrite an input; the user sees the message and
    // nothing is written.
    if (const std::string refused = outputOverInput(path->toStdString(), inputs_); !refused.empty()) {
        prompter_.error(QString::fromStdString(refused));
        return;
    }
    // The folder is remembered before writing, so it is kept even if the write then fails.
    if (folders_ != nullptr)
        folders_->remember(RecentFolders::Kind::reportPdf, *path);
    if (const Status written = writeReportPdf(document_, *path, QString::fromLatin1(pdfTitle)); !written) {
        prompter_.error(QString::fromStdString(written.message()));
        return;
    }
    // The label shows only the file name; the full native path goes into the tool tip.
    saved_->setText(tr("Saved %1").arg(QFileInfo(*path).fileName()));
    saved_->setToolTip(QDir::toNativeSeparators(*path));
    emit pdfWritten(*path);
}

QString ReportPreviewDialog::savedText() const
{
    return saved_->text();
}

void PrintPreviewWindow::show(const ReportDocument& document)
{
    // The inputs are gathered now, so the refusal matches the trips shown when this preview opens.
    ReportPreviewDialog dialog(document, prompter_, parent_,
                               inputs_ ? inputs_() : ReportPreviewDialog::Inputs());
    dialog.setRecentFolders(folders_);
    // The callback is connected only when one was given; the dialog is destroyed after exec
    // returns, which ends the connection.
    if (written_)
        QObject::connect(&dialog, &ReportPreviewDialog::pdfWritten, written_);
    dialog.exec();
}

}  // namespace kilvar

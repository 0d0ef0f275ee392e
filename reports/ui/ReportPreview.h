#pragma once

#include "reports/ui/ReportDocument.h"

#include <QPrintPreviewDialog>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QPrinter;

namespace kilvar {

class Prompter;
class RecentFolders;

// Where "Print Report" shows its reports: the print preview, from which the user prints or saves
// a PDF. Tests put a recorder in its place.
class ReportPreview {
public:
    virtual ~ReportPreview() = default;
    // Modal: returns when the preview is closed.
    virtual void show(const ReportDocument& document) = 0;
};

// The paper a print starts on: the default printer's, else the one of the user's locale.
QPageSize defaultReportPaper(const QLocale& locale);

// "Kilvar Print Preview": Qt's print preview of a report on the document's paper, portrait, with
// printing, page setup and zoom, and "Export to PDF..." proposing "NewSummaryMileReport".
class ReportPreviewDialog : public QPrintPreviewDialog {
    Q_OBJECT

public:
    static constexpr const char* caption = "Kilvar Print Preview";
    static constexpr const char* pdfFileName = "NewSummaryMileReport";
    static constexpr const char* pdfTitle = "New Report";

    // A PDF is never written over one of the inputs (the files the trips were read with, each with
    // what it is).
    using Inputs = std::vector<std::pair<std::string, std::filesystem::path>>;

    ReportPreviewDialog(const ReportDocument& document, Prompter& prompter, QWidget* parent = nullptr,
                        Inputs inputs = {});
    ~ReportPreviewDialog() override;

    QAction* exportPdfAction() const { return exportPdf_; }
    // Where the file dialog starts and which remembers the file; without it the dialog starts in
    // the documents folder.
    void setRecentFolders(RecentFolders* folders) { folders_ = folders; }
    // Asks for a file name and writes the report there as a PDF; the preview's tool row says it
    // was written, an error is told to the user.
    void exportPdf();
    // The line beside "Export to PDF..." that names the file last written.
    QString savedText() const;

signals:
    void pdfWritten(const QString& file);

private:
    // The printer is made before the dialog that uses it and outlives it.
    ReportPreviewDialog(std::unique_ptr<QPrinter> printer, const ReportDocument& document, Prompter& prompter,
                        QWidget* parent, Inputs inputs);

    std::unique_ptr<QPrinter> printer_;
    const ReportDocument& document_;
    Prompter& prompter_;
    Inputs inputs_;
    RecentFolders* folders_ = nullptr;
    QAction* exportPdf_ = nullptr;
    QLabel* saved_ = nullptr;
};

// The real preview: a ReportPreviewDialog over the main window. A PDF written from it is told to
// `written` as well, with the file's path.
class PrintPreviewWindow final : public ReportPreview {
public:
    // The inputs of the trips shown at the moment of a preview.
    using Inputs = std::function<ReportPreviewDialog::Inputs()>;

    PrintPreviewWindow(Prompter& prompter, QWidget* parent, Inputs inputs = {}, RecentFolders* folders = nullptr,
                       std::function<void(const QString&)> written = {})
        : prompter_(prompter), parent_(parent), inputs_(std::move(inputs)), folders_(folders),
          written_(std::move(written))
    {}
    void show(const ReportDocument& document) override;

private:
    Prompter& prompter_;
    QWidget* parent_;
    Inputs inputs_;
    RecentFolders* folders_;
    std::function<void(const QString&)> written_;
};

}  // namespace kilvar

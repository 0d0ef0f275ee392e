/*
 * Writes a report to a PDF file through a QIODevice that passes Qt's PDF writer output on to an
 * OutputFile. The device also keeps the last bytes so the trailer can be checked once the writer
 * is gone. writeReportPdf opens the device and lets the document print into a QPdfWriter. It then
 * checks the device status, the page count and the trailer before it commits the file. Each
 * failure returns a message naming the path.
 */
#include "reports/ui/ReportPdf.h"

#include "common/OutputFile.h"

#include <QIODevice>
#include <QPdfWriter>

#include <string>

namespace kilvar {

namespace {

// The PDF writer's device: its bytes on to the output file, the last of them kept for the check of
// the trailer.
class PdfOutput final : public QIODevice {
public:
    // These are the bytes kept from the end of the output; endsWithPdfTrailer sees only these.
    static constexpr std::size_t tailKept = 1024;

    explicit PdfOutput(const std::filesystem::path& path) : file_(path)
    {
        // Unbuffered, so each write reaches writeData at once and the tail follows every byte the
        // writer produced.
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return true; }
    const std::string& tail() const { return tail_; }
    std::uint64_t bytesWritten() const { return file_.bytesWritten(); }
    const Status& status() const { return file_.status(); }
    Status commit() { return file_.commit(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        const std::string_view bytes(data, static_cast<std::size_t>(size));
        // When a write fails, the device returns -1 and leaves the tail unchanged.
        if (!file_.write(bytes))
            return -1;
        // Only the last tailKept bytes of a large write are added, then the front is trimmed. For
        // example, a tail of 1000 plus a 300-byte write makes 1300, and the first 276 are dropped
        // to keep 1024.
        tail_ += bytes.substr(bytes.size() > tailKept ? bytes.size() - tailKept : 0);
        if (tail_.size() > tailKept)
            tail_.erase(0, tail_.size() - tailKept);
        return size;
    }

private:
    OutputFile file_;
    std::string tail_;
};

Status saveFailed(const QString& path, std::string_view why)
{
    return Status::failure("Unable to save file: " + path.toStdString() + " (" + std::string(why) + ")");
}

}  // namespace

bool endsWithPdfTrailer(std::string_view tail)
{
    // Trailing newlines and spaces are stripped first, so "%%EOF\r\n" still counts as an end.
    while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r' || tail.back() == ' '))
        tail.remove_suffix(1);
    // startxref only has to appear somewhere in the kept bytes; its offset is not read.
    const auto startxref = tail.rfind("startxref");
    return tail.ends_with("%%EOF") && startxref != std::string_view::npos;
}

Status writeReportPdf(const ReportDocument& document, const QString& path, const QString& title)
{
    PdfOutput output(path.toStdString());
    if (const Status& opened = output.status(); !opened)
        return saveFailed(path, opened.message());
    {
        QPdfWriter writer(&output);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Kilvar Log"));
        writer.setResolution(600);
        const int pages = document.print(writer);
        if (const Status& written = output.status(); !written)
            return saveFailed(path, written.message());
        if (pages == 0)
            return saveFailed(path, "the report could not be drawn");
    }
    // The file is committed only when bytes were written and they end in a trailer.
    if (output.bytesWritten() == 0 || !endsWithPdfTrailer(output.tail()))
        return saveFailed(path, "the PDF writer stopped before the end of the file");
    if (Status committed = output.commit(); !committed)
        return saveFailed(path, committed.message());
    return Status::success();
}

}  // namespace kilvar

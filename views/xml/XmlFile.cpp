/*
 * Routes a QXmlStreamWriter's bytes through XmlFileOutput, which turns line feeds into CR LF and
 * writes them to an OutputFile in blocks. XmlFile::commit ends the document, flushes the last
 * block and commits the file.
 */
#include "views/xml/XmlFile.h"

#include "common/OutputFile.h"

#include <QIODevice>

#include <string>

namespace kilvar {

namespace {

// Bytes are collected and written in pieces of about this size.
constexpr std::size_t blockSize = 256 * 1024;

bool allowedInXml(char16_t c)
{
    if (c < 0x20)
        return c == u'\t' || c == u'\n' || c == u'\r';
    return c != 0xFFFE && c != 0xFFFF;
}

}  // namespace

// The writer's device: its bytes with each line feed turned into CR LF, on to the atomic writer.
class XmlFileOutput final : public QIODevice {
public:
    explicit XmlFileOutput(std::filesystem::path path) : file_(std::move(path))
    {
        // A block is flushed only once it reaches blockSize, so the extra room covers the overrun
        // from the write that crossed it.
        block_.reserve(blockSize + 4096);
        open(QIODevice::WriteOnly);
    }

    Status commit()
    {
        // The last, partly filled block is written first; if that fails, the file is not
        // committed.
        if (Status written = writeBlock(); !written)
            return written;
        return file_.commit();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* data, qint64 size) override
    {
        for (qint64 i = 0; i < size; ++i) {
            // previous_ carries over between calls, so a CR that ends one write and an LF that
            // opens the next stay a single CR LF.
            if (data[i] == '\n' && previous_ != '\r')
                block_ += '\r';
            block_ += data[i];
            previous_ = data[i];
        }
        // Returning -1 reports the failure to the writer as a device error.
        if (block_.size() >= blockSize && !writeBlock().ok())
            return -1;
        return size;
    }

private:
    Status writeBlock()
    {
        Status written = file_.write(block_);
        block_.clear();
        return written;
    }

    OutputFile file_;
    std::string block_;
    char previous_ = 0;
};

XmlFile::XmlFile(std::filesystem::path path)
    : output_(std::make_unique<XmlFileOutput>(std::move(path))), xml_(output_.get())
{
    xml_.setAutoFormatting(true);
    xml_.writeStartDocument();
}

XmlFile::~XmlFile() = default;

void XmlFile::writeText(const QString& element, std::string_view text)
{
    xml_.writeTextElement(element, xmlText(text));
}

Status XmlFile::commit()
{
    xml_.writeEndDocument();
    return output_->commit();
}

QString xmlText(std::string_view utf8)
{
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.removeIf([](QChar c) { return !allowedInXml(c.unicode()); });
    return text;
}

}  // namespace kilvar

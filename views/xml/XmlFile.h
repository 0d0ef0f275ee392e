#pragma once

#include "common/Status.h"

#include <QString>
#include <QXmlStreamWriter>

#include <filesystem>
#include <memory>
#include <string_view>

namespace kilvar {

class XmlFileOutput;

// An XML document written with Qt's QXmlStreamWriter into a file: UTF-8, indented, lines ended by
// CR LF, every text escaped by the writer. The bytes go to a temporary file that commit() renames
// over the target, so a failure leaves an earlier file of that name as it was and never a part; a
// device or pipe is written directly, "-" is the standard output (see OutputFile).
class XmlFile {
public:
    // Starts the document (the XML declaration).
    explicit XmlFile(std::filesystem::path path);
    XmlFile(const XmlFile&) = delete;
    XmlFile& operator=(const XmlFile&) = delete;
    ~XmlFile();

    QXmlStreamWriter& xml() { return xml_; }
    // <element>text</element> for a UTF-8 text of the trips, such as a comment.
    void writeText(const QString& element, std::string_view text);
    // Ends the document and puts the file in place.
    Status commit();

private:
    std::unique_ptr<XmlFileOutput> output_;
    QXmlStreamWriter xml_;
};

// The text with the characters that no XML document can hold left out: the control characters
// other than tab, line feed and carriage return, and U+FFFE and U+FFFF. A comment may hold them,
// and the writer would drop them and fail the whole file.
QString xmlText(std::string_view utf8);

}  // namespace kilvar

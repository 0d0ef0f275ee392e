/*
 * Keeps the activity lines in memory and signals each append and each clear so views can follow;
 * save writes all the lines to one Windows-1252 file.
 */
#include "device/ui/ActivityList.h"

#include "common/TextEncoding.h"

#include <fstream>

namespace kilvar {

void ActivityList::append(const QString& line)
{
    lines_ << line;
    emit lineAppended(line);
}

void ActivityList::clear()
{
    lines_.clear();
    emit cleared();
}

Status ActivityList::save(const std::filesystem::path& file) const
{
    std::string bytes;
    for (const QString& line : lines_) {
        bytes += utf8ToCp1252(line.toStdString());
        bytes += "\r\n";
    }
    // Any existing file is truncated, and failures to open and to write are reported with
    // different messages.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out)
        return Status::failure("cannot create " + file.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        return Status::failure("cannot write " + file.string());
    return Status::success();
}

}  // namespace kilvar

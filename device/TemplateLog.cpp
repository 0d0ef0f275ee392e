/*
 * Appends timestamped lines to the template's log file, opening and closing the file on each
 * append so every entry is written out before the call returns; remove deletes the file before a
 * new run.
 */
#include "device/TemplateLog.h"

#include "common/TextEncoding.h"

#include <fstream>
#include <utility>

namespace kilvar {

TemplateLog::TemplateLog(std::filesystem::path file, const Clock& clock)
    : path_(std::move(file)), clock_(clock)
{}

void TemplateLog::remove()
{
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

TemplateLog::Entry TemplateLog::append(std::string_view message)
{
    const std::optional<DateTime> now = clock_.now();
    std::string line;
    if (!message.empty()) {
        // An empty message skips the time and the separator, so the line is only CR LF.
        line = now ? formatStoredDateTime(*now) : std::string();
        line += "   ";
        line += utf8ToCp1252(message);
    }
    line += "\r\n";

    std::ofstream file(path_, std::ios::binary | std::ios::app);
    if (!file)
        return Entry::dropped;
    file.write(line.data(), static_cast<std::streamsize>(line.size()));
    file.close();
    if (!file)
        return Entry::dropped;
    return now ? Entry::written : Entry::writtenWithoutTime;
}

}  // namespace kilvar

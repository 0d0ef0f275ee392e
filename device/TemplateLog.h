#pragma once

#include "common/Clock.h"

#include <filesystem>
#include <string_view>

namespace kilvar {

// The manufacturing template's log, "KilvarLog.log": one line per entry, the date and time, three
// blanks and the message, CR LF, appended as 8-bit text (an empty message gives an empty line).
// Each template run starts it afresh.
class TemplateLog {
public:
    static constexpr std::string_view fileName = "KilvarLog.log";

    enum class Entry {
        written,
        writtenWithoutTime,  // the clock gave no date; the line starts with an empty time text
        dropped,             // the file could not be opened or written
    };

    explicit TemplateLog(std::filesystem::path file, const Clock& clock = systemClock());

    const std::filesystem::path& path() const { return path_; }

    // Deletes the file; a missing file is no error.
    void remove();
    Entry append(std::string_view message);

private:
    std::filesystem::path path_;
    const Clock& clock_;
};

}  // namespace kilvar

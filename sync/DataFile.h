#pragma once

#include "common/Status.h"
#include "sync/Trip.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kilvar {

// The local data file: one text line per trip, fields separated by commas, lines ending in CR LF,
// UTF-8 text. Date-times are written in the stored form ("3/4/2013 8:15:02 AM", the date alone at
// midnight), distances and coordinates as stored floating text.

// With the logger connected: <GetAppDataFolder>/<serial number>.dat (empty when there is no data
// folder); otherwise the local data file the user chose (empty until one was chosen).
std::filesystem::path dataFilePath(bool connectionOpen, std::uint32_t serialNumber,
                                   const std::filesystem::path& localDataFileName);

// The line of one trip, CR LF included. Commas, CRs and LFs inside the addresses become blanks so
// that a text can never split or add a line; a trip type other than Work and PersonalHidden is
// written 0.
std::string tripLine(const Trip& trip);

// The data file held open for appending during one synchronization. Each trip goes out in one
// write as soon as it is built, so a program that is stopped loses at most the trip being
// written. The file is flushed to disk at most flushInterval after a trip and when it is closed:
// a flush per trip would cost a full walk of the logger minutes, and what a power loss takes from
// the last moments is still on the logger, where the next synchronization reads it again.
class [[nodiscard]] DataFileAppender {
public:
    DataFileAppender() = default;
    DataFileAppender(DataFileAppender&& other) noexcept;
    DataFileAppender& operator=(DataFileAppender&& other) noexcept;
    DataFileAppender(const DataFileAppender&) = delete;
    DataFileAppender& operator=(const DataFileAppender&) = delete;
    ~DataFileAppender();

    static constexpr std::chrono::milliseconds flushInterval{200};

    bool isOpen() const { return fd_ >= 0; }
    // Why opening failed; success while the file is open.
    const Status& openStatus() const { return openStatus_; }
    const std::filesystem::path& path() const { return path_; }

private:
    friend DataFileAppender openDataFileForAppend(const std::filesystem::path& path);
    friend Status appendTripLine(DataFileAppender& file, const Trip& trip);

    void closeFile();

    int fd_ = -1;
    std::filesystem::path path_;
    Status openStatus_ = Status::failure("The local data file is not open.");
    std::chrono::steady_clock::time_point lastFlush_{};
};

// Opens the data file at its end, creating it empty when missing. A last line without its line end
// (the program was stopped while writing it) is cut off first, so the next line starts cleanly.
DataFileAppender openDataFileForAppend(const std::filesystem::path& path);

// Writes the trip's line at the end of the file in one write. A failed or short write is
// reported, and what it left of the line is cut off again. A trip without points has no line and is
// refused.
Status appendTripLine(DataFileAppender& file, const Trip& trip);

// Replaces the file's content with the lines of the trips, in order: written to a temporary file
// beside it and renamed over it, so a failure at any point leaves the old file as it was.
Status rewriteDataFile(const std::filesystem::path& path, std::span<const Trip> trips);

// Reads the trips of a data file in order. A missing file yields nothing. Reading ends at the
// first line with fewer than 18 fields, after a line longer than maxLineLength (its first
// maxLineLength characters are read as the line) and before a last line without its line end.
// A date-time field that does not parse ends reading with error() naming the file and the line;
// the trips before it have been returned.
// Each text field is read as UTF-8 when it is valid UTF-8 and as Windows-1252 otherwise (files
// from Windows systems); deciding per field lets a Windows file continued here read right
// throughout, old lines and new.
class TripFileReader {
public:
    static constexpr std::size_t maxLineLength = 5095;

    explicit TripFileReader(const std::filesystem::path& path);
    TripFileReader(const TripFileReader&) = delete;
    TripFileReader& operator=(const TripFileReader&) = delete;
    ~TripFileReader();

    // The next trip, or none when reading has ended.
    std::optional<Trip> readTrip();

    // Set when reading ended on a damaged line or the file could not be read: the trips returned
    // so far are valid, the rest of the file is lost to this load.
    const std::string& error() const { return error_; }
    // The line whose date-time did not parse; 0 when reading did not end on such a line.
    std::size_t damagedLine() const { return damagedLine_; }
    // Set when reading ended before the end of the file for a reason the file format allows (an
    // empty or short line, an overlong line, a last line without its line end).
    const std::string& notice() const { return notice_; }
    // The number of the line the last readTrip looked at, from 1.
    std::size_t lineNumber() const { return lineNumber_; }

private:
    bool nextLine(std::string_view& line);
    bool fill();

    std::filesystem::path path_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::vector<std::string_view> fields_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool endOfFile_ = false;
    bool finished_ = false;
    std::size_t lineNumber_ = 0;
    std::string error_;
    std::string notice_;
    std::size_t damagedLine_ = 0;
};

// Reads the whole file: its trips up to where reading ended, and the reader's error (empty when
// the file was read to its end or ended in a way the format allows).
struct LoadedTrips {
    std::vector<Trip> trips;
    std::string error;
};
LoadedTrips readDataFile(const std::filesystem::path& path);

// The one-time backup after a settings read: writes [App] Bld = versionText into
// <folder>/<serialText>.cfg, then renames the data file to <data file>.BAK when the data file
// exists and that backup does not. Nothing happens when serialText is empty. A failed rename gives
// "Error: Unable to rename local data file."; a profile that cannot be written gives its own
// message, after the rename was tried.
Status backupDataFile(const std::filesystem::path& folder, std::string_view serialText,
                      const std::filesystem::path& dataFile, std::string_view versionText);

}  // namespace kilvar

#pragma once

#include "common/Status.h"
#include "common/Waiter.h"
#include "sync/DataFileLock.h"
#include "sync/Trip.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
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
    // The file's length, where the next line goes: the caller holds the file's lock, so no other
    // program appends, and the end is known without asking the system for it.
    std::int64_t end_ = 0;
    std::filesystem::path path_;
    Status openStatus_ = Status::failure("The local data file is not open.");
    std::chrono::steady_clock::time_point lastFlush_{};
    std::string line_;  // the line being written, its room kept from trip to trip
};

// Opens the data file at its end, creating it empty when missing, and removes the temporary files
// that stopped rewrites of it left behind. A file whose last line has no
// line end is refused and left as it is: the load before the append sets such a file right (see
// setAsideDamage), and appending behind a piece of a line would join the two.
DataFileAppender openDataFileForAppend(const std::filesystem::path& path);

// Writes the trip's line at the end of the file in one write. A failed or short write is
// reported, and what it left of the line is cut off again. A trip without points has no line and is
// refused.
Status appendTripLine(DataFileAppender& file, const Trip& trip);

// The numbers of the fields of a trip's line that are written back; the 16 fields before the
// points (number, type, car, times, distance, addresses, positions) are its leading fields.
inline constexpr std::size_t tripTypeField = 1;
inline constexpr std::size_t carIdField = 2;
inline constexpr std::size_t startAddressField = 6;
inline constexpr std::size_t endAddressField = 7;
inline constexpr std::size_t leadingFieldCount = 16;

// What a line's type field holds for a trip type: 1 for Work, 2 for PersonalHidden, 0 for any other.
int storedTripType(std::uint8_t tripType);

using LeadingFields = std::span<const std::string_view>;
// The new texts of a line's leading fields; a field without one keeps its bytes. A comma, CR or LF
// in a text becomes a blank, so that a text can never split or add a line.
using TripLineChanges = std::array<std::optional<std::string>, leadingFieldCount>;
// A write-back's say on one line: given the trip the line holds and its leading fields as they
// stand, sets the texts of the fields that change.
using TripLineEdit =
    std::function<void(const TripEnds& trip, LeadingFields fields, TripLineChanges& changes)>;

// Hands each line of the file that is a trip (18 fields or more) to `look`, in file order, with
// its leading fields; the lines that are not trips are passed over, wherever they stand.
Status readTripLines(const std::filesystem::path& path,
                     const std::function<void(const TripEnds& trip, LeadingFields fields)>& look);

// The one write-back of fields into a data file whose lock the caller holds: `edit` is asked about
// every line that is a trip, and only the fields it sets change. Every other byte of the file stays
// as it is, whatever the store holds: trips that were never loaded, lines that are not trips (damage
// included, wherever it stands), the points, the line ends. The file is replaced atomically (see
// DataFileLock::replace), and not at all when no line changes.
Status writeBackFields(DataFileLock& lock, const TripLineEdit& edit);

// The address refresh's write-back (writeBackFields), under the file's lock: each line whose trip
// starts and ends at the positions of one of the trips gets that trip's start and end address (an
// empty address leaves the field as it is). Every other byte of the file stays as it is, whatever
// the store holds: trips that were never loaded, lines that are not trips, the line ends. The file
// is replaced atomically, and not at all when no line changes. A missing file is a failure.
Status writeAddresses(const std::filesystem::path& path, std::span<const Trip> trips,
                      Waiter& waiter = realWaiter());
// Lends the trips to `use` while it runs, as the trip store lends its list under its lock.
using TripLender = std::function<Status(const std::function<Status(std::span<const Trip>)>& use)>;
// The same with the trips lent only while nothing waits: the wait for the file's lock comes
// before, so a wait that runs the event loop never finds the trip store locked.
Status writeAddresses(const std::filesystem::path& path, const TripLender& lendTrips,
                      Waiter& waiter = realWaiter());

// Reads the trips of a data file in order. A missing file yields nothing. A line end is CR, LF or
// CR LF. Reading ends before the end of the file at damage: an empty line or one with fewer than
// 18 fields, a line longer than maxLineLength, a date-time that does not parse, a distance no trip
// can have (not a number, infinite, negative, longer than longestTripMiles), a point off the earth,
// or a last line without its line end. damage() then says where and why; the trips before it have
// been returned.
// Each text field is read as UTF-8 when it is valid UTF-8 and as Windows-1252 otherwise (files
// from Windows systems); deciding per field lets a Windows file continued here read right
// throughout, old lines and new.
class TripFileReader {
public:
    static constexpr std::size_t maxLineLength = 5095;
    // The most of the file the reader holds at once (a smaller file is read whole), and the least:
    // room for the longest line twice.
    static constexpr std::size_t defaultChunk = std::size_t{1} << 20;
    static constexpr std::size_t smallestChunk = 2 * maxLineLength + 4;

    // A chunk below smallestChunk reads as smallestChunk.
    explicit TripFileReader(const std::filesystem::path& path, std::size_t chunk = defaultChunk);
    TripFileReader(const TripFileReader&) = delete;
    TripFileReader& operator=(const TripFileReader&) = delete;
    ~TripFileReader();

    // The next trip, or none when reading has ended.
    std::optional<Trip> readTrip();

    // Set when the file could not be read.
    const std::string& error() const { return error_; }
    // Set when reading ended at damage: the file, the line and what is wrong with it.
    const std::string& damage() const { return damage_; }
    // The offset of the first byte of the damaged line: the file up to there holds whole trips.
    std::uint64_t damageOffset() const { return damageOffset_; }
    // The number of the line the last readTrip looked at, from 1.
    std::size_t lineNumber() const { return lineNumber_; }

private:
    bool nextLine(std::string_view& line);
    bool fill();
    void stopAtDamage(std::string_view what);

    std::filesystem::path path_;
    std::size_t chunk_;
    int fd_ = -1;
    std::vector<char> buffer_;
    std::vector<std::string_view> fields_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::uint64_t bufferOffset_ = 0;  // the file offset of buffer_[0]
    std::uint64_t lineOffset_ = 0;    // the file offset of the line last read
    bool endOfFile_ = false;
    bool finished_ = false;
    std::size_t lineNumber_ = 0;
    std::string error_;
    std::string damage_;
    std::uint64_t damageOffset_ = 0;
};

// Reads the whole file: its trips up to where reading ended, and the reader's error or damage
// (empty when the file was read to its end).
struct LoadedTrips {
    std::vector<Trip> trips;
    std::string error;
};
LoadedTrips readDataFile(const std::filesystem::path& path);

// Sets right a data file whose load stopped at damage: a load that stops early would leave every
// trip appended later behind the damage, where no load reaches it. The file as it was is kept in a
// copy beside it ("<file>.damaged", ".damaged2", ...), and the file is cut back to the lines
// before the damage, under the lock the caller holds.
struct DamageRepair {
    bool setRight = false;
    std::string message;  // for the user: the damage, and what was done or why nothing could be
};
DamageRepair setAsideDamage(DataFileLock& lock, std::string_view damage, std::uint64_t damageOffset);

inline constexpr std::string_view backupFailedText = "Error: Unable to rename local data file.";

// The one-time backup after a settings read: writes [App] Bld = versionText into
// <folder>/<serialText>.cfg, then, when the data file exists and <data file>.BAK does not, copies
// the data file to <data file>.BAK (under the data file's lock; written to a temporary name,
// flushed and renamed). The data file stays in place and is continued. Nothing happens when
// serialText is empty. A failed copy gives backupFailedText and leaves both files as they were; a
// profile that cannot be written gives its own message, after the copy was tried.
Status backupDataFile(const std::filesystem::path& folder, std::string_view serialText,
                      const std::filesystem::path& dataFile, std::string_view versionText,
                      Waiter& waiter = realWaiter());

}  // namespace kilvar

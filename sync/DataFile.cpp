#include "sync/DataFile.h"

#include "common/AppDataFolder.h"
#include "common/AtomicFile.h"
#include "common/DateTime.h"
#include "common/IniFile.h"
#include "common/NumberText.h"
#include "common/TextEncoding.h"
#include "sync/TripBuilder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <unordered_map>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kilvar {

namespace {

constexpr std::size_t fixedFieldCount = leadingFieldCount;
constexpr std::size_t minimumFieldCount = 18;
constexpr std::size_t copyChunk = 1 << 20;

std::string describe(std::string_view what, const std::filesystem::path& path, int error)
{
    return std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

template <typename Integer> void appendInteger(std::string& out, Integer value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void appendText(std::string& out, std::string_view text)
{
    const std::size_t start = out.size();
    out += text;
    std::replace_if(
        out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
        [](char c) { return c == ',' || c == '\r' || c == '\n'; }, ' ');
}

void appendPosition(std::string& out, const LogPosition& position)
{
    appendInteger(out, position.block);
    out += ',';
    appendInteger(out, static_cast<int>(position.page));
    out += ',';
    appendInteger(out, static_cast<int>(position.sector));
    out += ',';
    appendInteger(out, position.recordTag);
}

void appendLine(std::string& out, const Trip& trip)
{
    appendInteger(out, trip.id);
    out += ',';
    appendInteger(out, storedTripType(trip.tripType));
    out += ',';
    appendInteger(out, static_cast<std::uint32_t>(trip.carId));
    out += ',';
    out += formatStoredDateTime(trip.startTime);
    out += ',';
    out += formatStoredDateTime(trip.endTime);
    out += ',';
    appendStoredFloat(out, trip.distance);
    out += ',';
    appendText(out, trip.startAddress);
    out += ',';
    appendText(out, trip.endAddress);
    out += ',';
    appendPosition(out, trip.startPosition);
    out += ',';
    appendPosition(out, trip.endPosition);
    for (const GpsCoordinate& point : trip.coordinates) {
        out += ',';
        appendStoredFloat(out, point.latitude);
        out += ',';
        appendStoredFloat(out, point.longitude);
    }
    out += "\r\n";
}

Status pointlessTrip(const Trip& trip)
{
    return Status::failure("Trip " + std::to_string(trip.id) + " has no points and cannot be stored.");
}

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// A file that is empty or ends in a line end: the next line starts cleanly. size is set to the
// file's length.
Status checkLastLineEnd(int fd, const std::filesystem::path& path, std::int64_t& size)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Status::failure(describe("Unable to read", path, errno));
    size = info.st_size;
    if (info.st_size == 0)
        return Status::success();
    char last = 0;
    if (::pread(fd, &last, 1, info.st_size - 1) != 1)
        return Status::failure(describe("Unable to read", path, errno));
    if (isLineEnd(last))
        return Status::success();
    return Status::failure("The local data file " + path.string() +
                           " does not end in a complete line and is left as it is.");
}

// The bytes of a line end that starts `from`: CR, LF or CR LF.
std::size_t lineEndLength(std::string_view from)
{
    return from.size() >= 2 && from[0] == '\r' && from[1] == '\n' ? 2 : 1;
}

// Hands the first `length` bytes of the file (all of it when none) to `take`, a piece at a time.
Status readPieces(const std::filesystem::path& path, std::optional<std::uint64_t> length,
                  const std::function<Status(std::string_view)>& take)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Status::failure(describe("Unable to read", path, errno));
    std::uint64_t left = length.value_or(UINT64_MAX);
    // A piece no larger than the file (and one byte to find its end): most files are far smaller
    // than a piece, and the data file is read several times in each write-back.
    struct stat info {};
    const std::uint64_t fileSize =
        ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : copyChunk;
    std::vector<char> piece(std::clamp<std::uint64_t>(std::min(left, fileSize + 1), 1, copyChunk));
    Status status = Status::success();
    while (status && left > 0) {
        const ssize_t got =
            ::read(fd, piece.data(), static_cast<std::size_t>(std::min<std::uint64_t>(left, piece.size())));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            status = Status::failure(describe("Unable to read", path, errno));
        if (got <= 0)
            break;
        status = take(std::string_view(piece.data(), static_cast<std::size_t>(got)));
        left -= static_cast<std::uint64_t>(got);
    }
    ::close(fd);
    if (status && length && left > 0)
        return Status::failure("Unable to read " + path.string() + ": the file is shorter than expected");
    return status;
}

// Copies the first `length` bytes of the file (all of it when none) into the writer.
Status copyBytes(const std::filesystem::path& from, AtomicFileWriter& writer,
                 std::optional<std::uint64_t> length)
{
    return readPieces(from, length, [&writer](std::string_view piece) { return writer.write(piece); });
}

}  // namespace

std::filesystem::path dataFilePath(bool connectionOpen, std::uint32_t serialNumber,
                                   const std::filesystem::path& localDataFileName)
{
    if (!connectionOpen)
        return localDataFileName;
    const std::filesystem::path folder = GetAppDataFolder();
    if (folder.empty())
        return {};
    return folder / (std::to_string(serialNumber) + ".dat");
}

std::string tripLine(const Trip& trip)
{
    std::string line;
    line.reserve(160 + trip.startAddress.size() + trip.endAddress.size() + 40 * trip.coordinates.size());
    appendLine(line, trip);
    return line;
}

DataFileAppender::DataFileAppender(DataFileAppender&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), end_(other.end_), path_(std::move(other.path_)),
      openStatus_(other.openStatus_), lastFlush_(other.lastFlush_)
{}

DataFileAppender& DataFileAppender::operator=(DataFileAppender&& other) noexcept
{
    if (this != &other) {
        closeFile();
        fd_ = std::exchange(other.fd_, -1);
        end_ = other.end_;
        path_ = std::move(other.path_);
        openStatus_ = other.openStatus_;
        lastFlush_ = other.lastFlush_;
    }
    return *this;
}

DataFileAppender::~DataFileAppender()
{
    closeFile();
}

void DataFileAppender::closeFile()
{
    if (fd_ < 0)
        return;
    ::fdatasync(fd_);
    ::close(std::exchange(fd_, -1));
}

DataFileAppender openDataFileForAppend(const std::filesystem::path& path)
{
    DataFileAppender file;
    file.path_ = path;
    removeStaleTemporaries(path);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        file.openStatus_ = Status::failure(describe("Unable to open", path, errno));
        return file;
    }
    if (Status status = checkLastLineEnd(fd, path, file.end_); !status) {
        ::close(fd);
        file.openStatus_ = status;
        return file;
    }
    file.fd_ = fd;
    file.openStatus_ = Status::success();
    return file;
}

Status appendTripLine(DataFileAppender& file, const Trip& trip)
{
    if (!file.isOpen())
        return file.openStatus_;
    if (trip.coordinates.empty())
        return pointlessTrip(trip);
    std::string& line = file.line_;
    line.clear();
    appendLine(line, trip);
    const auto before = static_cast<off_t>(file.end_);
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(file.fd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            // Leave no part of the line behind for the next append to continue.
            if (::ftruncate(file.fd_, before) == 0)
                ::fdatasync(file.fd_);
            return Status::failure(describe("Unable to write to", file.path_, error));
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    file.end_ += static_cast<std::int64_t>(line.size());
    const auto now = std::chrono::steady_clock::now();
    if (now - file.lastFlush_ < DataFileAppender::flushInterval)
        return Status::success();
    file.lastFlush_ = now;
    if (::fdatasync(file.fd_) != 0)
        return Status::failure(describe("Unable to write to", file.path_, errno));
    return Status::success();
}

// ---- Reading ----

namespace {

// At most `limit` fields: the last one then holds the rest of the line, commas and all.
void splitFields(std::string_view line, std::vector<std::string_view>& fields,
                 std::size_t limit = std::numeric_limits<std::size_t>::max())
{
    fields.clear();
    for (;;) {
        const std::size_t comma = fields.size() + 1 < limit ? line.find(',') : std::string_view::npos;
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos)
            return;
        line.remove_prefix(comma + 1);
    }
}

LogPosition readPosition(const std::vector<std::string_view>& fields, std::size_t first)
{
    LogPosition position;
    position.block = static_cast<std::uint32_t>(parseStoredInteger(fields[first]));
    position.page = static_cast<std::uint8_t>(parseStoredInteger(fields[first + 1]));
    position.sector = static_cast<std::uint8_t>(parseStoredInteger(fields[first + 2]));
    position.recordTag = static_cast<std::uint32_t>(parseStoredInteger(fields[first + 3]));
    return position;
}

double readFloat(std::string_view field)
{
    return parseStoredFloat(field).value_or(0);
}

std::string shortened(std::string_view text)
{
    constexpr std::size_t shown = 40;
    return text.size() <= shown ? std::string(text) : std::string(text.substr(0, shown)) + "...";
}

}  // namespace

TripFileReader::TripFileReader(const std::filesystem::path& path, std::size_t chunk)
    : path_(path), chunk_(std::max(chunk, smallestChunk))
{
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        if (errno != ENOENT)
            error_ = describe("Unable to read the local data file", path, errno);
        finished_ = true;
    }
}

TripFileReader::~TripFileReader()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool TripFileReader::fill()
{
    if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        bufferOffset_ += begin_;
        begin_ = 0;
    }
    if (buffer_.empty()) {
        // Room for the whole of a small file, and always for the longest line.
        struct stat info {};
        const auto size = ::fstat(fd_, &info) == 0 ? static_cast<std::size_t>(info.st_size) : chunk_;
        buffer_.resize(std::clamp<std::size_t>(size + 1, smallestChunk, chunk_));
    }
    for (;;) {
        const ssize_t got = ::read(fd_, buffer_.data() + end_, buffer_.size() - end_);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error_ = describe("Unable to read the local data file", path_, errno);
            return false;
        }
        if (got == 0)
            endOfFile_ = true;
        end_ += static_cast<std::size_t>(got);
        return true;
    }
}

void TripFileReader::stopAtDamage(std::string_view what)
{
    damage_ = "The local data file " + path_.string() + ", line " + std::to_string(lineNumber_) + ": " +
              std::string(what) + "; the lines from there on were not read.";
    damageOffset_ = lineOffset_;
    finished_ = true;
}

bool TripFileReader::nextLine(std::string_view& line)
{
    while (!finished_) {
        const char* start = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const std::size_t reach = std::min(available, maxLineLength + 1);  // the text and its line end
        const char* lineEnd = std::find_if(start, start + reach, isLineEnd);
        const std::size_t length = static_cast<std::size_t>(lineEnd - start);
        // A CR as the last byte read may be the first half of a CR LF.
        const bool crMayPair = length < reach && *lineEnd == '\r' && length + 1 == available && !endOfFile_;
        if (length < reach && !crMayPair) {
            line = std::string_view(start, length);
            lineOffset_ = bufferOffset_ + begin_;
            begin_ += length + lineEndLength(std::string_view(lineEnd, available - length));
            ++lineNumber_;
            return true;
        }
        if (!crMayPair && available > maxLineLength) {
            lineOffset_ = bufferOffset_ + begin_;
            ++lineNumber_;
            stopAtDamage("longer than " + std::to_string(maxLineLength) + " characters");
            return false;
        }
        if (endOfFile_) {
            if (available > 0) {
                lineOffset_ = bufferOffset_ + begin_;
                ++lineNumber_;
                stopAtDamage("the last line has no line end");
            }
            finished_ = true;
            return false;
        }
        if (!fill())
            finished_ = true;
    }
    return false;
}

std::optional<Trip> TripFileReader::readTrip()
{
    std::string_view line;
    if (!nextLine(line))
        return std::nullopt;
    std::vector<std::string_view>& fields = fields_;
    splitFields(line, fields);
    if (fields.size() < minimumFieldCount) {
        stopAtDamage(line.empty() ? "an empty line" : "not a trip");
        return std::nullopt;
    }
    const auto startTime = parseStoredDateTime(fields[3]);
    const auto endTime = parseStoredDateTime(fields[4]);
    if (!startTime || !endTime) {
        stopAtDamage("\"" + shortened(startTime ? fields[4] : fields[3]) + "\" is not a date and time");
        return std::nullopt;
    }
    // No trip is that long, or less than no distance: reports would print or add up nonsense.
    const double distance = readFloat(fields[5]);
    if (!isTripDistance(distance)) {
        stopAtDamage("\"" + shortened(fields[5]) + "\" is not a distance");
        return std::nullopt;
    }
    Trip trip;
    trip.id = parseStoredInteger(fields[0]);
    trip.tripType = static_cast<std::uint8_t>(parseStoredInteger(fields[1]));
    trip.carId = parseStoredInteger(fields[2]);
    trip.startTime = *startTime;
    trip.endTime = *endTime;
    trip.distance = distance;
    trip.startAddress = decodeUtf8OrCp1252(fields[6]);
    trip.endAddress = decodeUtf8OrCp1252(fields[7]);
    trip.startPosition = readPosition(fields, 8);
    trip.endPosition = readPosition(fields, 12);
    trip.coordinates.reserve((fields.size() - fixedFieldCount) / 2);
    for (std::size_t i = fixedFieldCount; i + 1 < fields.size(); i += 2) {
        const GpsCoordinate point{readFloat(fields[i]), readFloat(fields[i + 1])};
        if (!isOnEarth(point)) {
            stopAtDamage("\"" + shortened(fields[i]) + "," + shortened(fields[i + 1]) +
                         "\" is not a place on the earth");
            return std::nullopt;
        }
        trip.coordinates.push_back(point);
    }
    return trip;
}

LoadedTrips readDataFile(const std::filesystem::path& path)
{
    LoadedTrips loaded;
    TripFileReader reader(path);
    while (auto trip = reader.readTrip())
        loaded.trips.push_back(std::move(*trip));
    loaded.error = reader.error().empty() ? reader.damage() : reader.error();
    return loaded;
}

// ---- Writing fields back ----

namespace {

// The trip a line holds, its leading fields split into `fields` (the last piece holds the points,
// unsplit); none for a line that is not a trip.
std::optional<TripEnds> tripOfLine(std::string_view line, std::vector<std::string_view>& fields)
{
    splitFields(line, fields, minimumFieldCount);
    if (fields.size() < minimumFieldCount)
        return std::nullopt;
    return TripEnds{readPosition(fields, 8), readPosition(fields, 12)};
}

// The line with the changes `edit` asks for, or none when the line is not a trip or keeps its bytes.
std::optional<std::string> editedLine(std::string_view line, const TripLineEdit& edit,
                                      std::vector<std::string_view>& fields, TripLineChanges& changes)
{
    const std::optional<TripEnds> trip = tripOfLine(line, fields);
    if (!trip)
        return std::nullopt;
    changes.fill(std::nullopt);
    edit(*trip, LeadingFields(fields).first(leadingFieldCount), changes);
    if (std::none_of(changes.begin(), changes.end(), [](const auto& text) { return text.has_value(); }))
        return std::nullopt;
    std::string edited;
    edited.reserve(line.size() + 64);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            edited += ',';
        if (i < leadingFieldCount && changes[i])
            appendText(edited, *changes[i]);
        else
            edited += fields[i];
    }
    if (edited == line)
        return std::nullopt;
    return edited;
}

// Hands each line of `text` with its line end to `take` and returns the bytes handed over. Unless
// `text` ends the file, a last line without its end is left, as is one ending in a CR that an LF of
// the next piece may follow.
template <typename Take> std::size_t forEachLine(std::string_view text, bool endOfFile, Take&& take)
{
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto lineEnd = std::find_if(rest.begin(), rest.end(), isLineEnd);
        if (!endOfFile && (lineEnd == rest.end() || (*lineEnd == '\r' && lineEnd + 1 == rest.end())))
            break;
        const std::string_view line = rest.substr(0, static_cast<std::size_t>(lineEnd - rest.begin()));
        const std::size_t terminator = lineEnd == rest.end() ? 0 : lineEndLength(rest.substr(line.size()));
        take(line, rest.substr(line.size(), terminator));
        rest.remove_prefix(line.size() + terminator);
    }
    return text.size() - rest.size();
}

// Hands each line of the file with its line end to `take`, read a piece at a time, so that the
// file is never held whole; the first failure `take` returns ends the reading.
template <typename Take> Status readLines(const std::filesystem::path& path, Take&& take)
{
    std::string pending;
    Status taken = Status::success();
    const auto takeWhileOk = [&](std::string_view line, std::string_view lineEnd) {
        if (taken)
            taken = take(line, lineEnd);
    };
    Status status = readPieces(path, std::nullopt, [&](std::string_view piece) {
        pending += piece;
        pending.erase(0, forEachLine(pending, false, takeWhileOk));
        return taken;
    });
    if (status)
        forEachLine(pending, true, takeWhileOk);
    return status ? taken : status;
}

// Whether a line of the file would change: a file whose lines all keep their bytes is left as it
// is, unwritten. The reading stops at the first line that changes.
Status anyLineChanges(const std::filesystem::path& path, const TripLineEdit& edit, bool& changes)
{
    changes = false;
    std::vector<std::string_view> fields;
    TripLineChanges lineChanges;
    const Status status = readLines(path, [&](std::string_view line, std::string_view) {
        changes = editedLine(line, edit, fields, lineChanges).has_value();
        return changes ? Status::failure("a line changes") : Status::success();
    });
    return changes ? Status::success() : status;
}

// The file with the edited lines, written to `writer` in pieces of about a megabyte.
Status copyWithEdits(const std::filesystem::path& path, const TripLineEdit& edit, AtomicFileWriter& writer)
{
    std::string out;
    std::vector<std::string_view> fields;
    TripLineChanges lineChanges;
    Status status = readLines(path, [&](std::string_view line, std::string_view lineEnd) {
        if (std::optional<std::string> replaced = editedLine(line, edit, fields, lineChanges))
            out += *replaced;
        else
            out += line;
        out += lineEnd;
        if (out.size() < copyChunk)
            return Status::success();
        Status written = writer.write(out);
        out.clear();
        return written;
    });
    return status ? writer.write(out) : status;
}

using AddressIndex = std::unordered_map<TripEnds, const Trip*, TripEndsHash>;

bool hasAddress(const Trip& trip)
{
    return !trip.startAddress.empty() || !trip.endAddress.empty();
}

bool holdsAddresses(std::span<const Trip> trips)
{
    return std::any_of(trips.begin(), trips.end(), hasAddress);
}

// The field stays as it stands when it already reads as the address or no address was found. The
// byte comparison first: in a file written by this program the field holds the address's bytes.
bool keepsAddressField(std::string_view field, const std::string& address)
{
    if (address.empty())
        return true;
    if (field == address)
        return isValidUtf8(field);
    return decodeUtf8OrCp1252(field) == address;
}

// The addresses into the file whose lock the caller holds.
Status writeAddresses(DataFileLock& lock, std::span<const Trip> trips)
{
    AddressIndex index;
    index.reserve(trips.size());
    for (const Trip& trip : trips)
        if (hasAddress(trip))
            index.emplace(trip.ends(), &trip);
    return writeBackFields(
        lock, [&index](const TripEnds& ends, LeadingFields fields, TripLineChanges& changes) {
            const auto found = index.find(ends);
            if (found == index.end())
                return;
            for (const std::size_t field : {startAddressField, endAddressField}) {
                const std::string& address =
                    field == startAddressField ? found->second->startAddress : found->second->endAddress;
                if (!keepsAddressField(fields[field], address))
                    changes[field] = address;
            }
        });
}

}  // namespace

int storedTripType(std::uint8_t tripType)
{
    return tripType == Work || tripType == PersonalHidden ? int(tripType) : 0;
}

Status readTripLines(const std::filesystem::path& path,
                     const std::function<void(const TripEnds& trip, LeadingFields fields)>& look)
{
    std::vector<std::string_view> fields;
    return readLines(path, [&](std::string_view line, std::string_view) {
        if (const std::optional<TripEnds> trip = tripOfLine(line, fields))
            look(*trip, LeadingFields(fields).first(leadingFieldCount));
        return Status::success();
    });
}

Status writeBackFields(DataFileLock& lock, const TripLineEdit& edit)
{
    bool changes = false;
    if (Status status = anyLineChanges(lock.path(), edit, changes); !status || !changes)
        return status;
    AtomicFileWriter writer(lock.path(), NewFileMode::ownerOnly());
    if (Status status = copyWithEdits(lock.path(), edit, writer); !status)
        return status;
    return lock.replace(writer);
}

Status writeAddresses(const std::filesystem::path& path, std::span<const Trip> trips, Waiter& waiter)
{
    return writeAddresses(
        path, [trips](const auto& use) { return use(trips); }, waiter);
}

Status writeAddresses(const std::filesystem::path& path, const TripLender& lendTrips, Waiter& waiter)
{
    bool anyAddress = false;
    Status lent = lendTrips([&](std::span<const Trip> trips) {
        anyAddress = holdsAddresses(trips);
        return Status::success();
    });
    if (!lent || !anyAddress)
        return lent;
    DataFileLock lock = DataFileLock::acquire(path, DataFileLock::Missing::fail, waiter);
    if (!lock.held())
        return lock.status();
    return lendTrips([&](std::span<const Trip> trips) { return writeAddresses(lock, trips); });
}

// ---- Damage and backup ----

namespace {

// A free name beside the data file for a copy of it: "<file>.damaged", "<file>.damaged2", ...
std::filesystem::path damagedCopyName(const std::filesystem::path& path)
{
    for (int number = 1;; ++number) {
        std::filesystem::path copy = path;
        copy += number == 1 ? ".damaged" : ".damaged" + std::to_string(number);
        std::error_code error;
        // A folder that cannot be looked into gives the first name; making the copy then fails.
        if (!std::filesystem::exists(copy, error) || error)
            return copy;
    }
}

// A copy written to a temporary name, flushed and renamed: a copy is either whole or absent, and
// as private as its original from its first byte on.
Status copyFile(const std::filesystem::path& from, const std::filesystem::path& to)
{
    AtomicFileWriter writer(to, NewFileMode::copyOf(from));
    if (Status status = copyBytes(from, writer, std::nullopt); !status)
        return status;
    return writer.commit();
}

}  // namespace

DamageRepair setAsideDamage(DataFileLock& lock, std::string_view damage, std::uint64_t damageOffset)
{
    const std::filesystem::path& path = lock.path();
    const std::filesystem::path copy = damagedCopyName(path);
    if (Status copied = copyFile(path, copy); !copied)
        return {false, std::string(damage) + " A copy could not be made (" + copied.message() +
                           "); the file was left as it is."};
    AtomicFileWriter writer(path, NewFileMode::ownerOnly());
    Status cut = copyBytes(copy, writer, damageOffset);
    if (cut)
        cut = lock.replace(writer);
    if (!cut)
        return {false, std::string(damage) + " " + cut.message() + "; the file was left as it is."};
    return {true, std::string(damage) + " The file as it was is kept as " + copy.string() +
                      "; the trips from that line on are read again from the logger."};
}

Status backupDataFile(const std::filesystem::path& folder, std::string_view serialText,
                      const std::filesystem::path& dataFile, std::string_view versionText, Waiter& waiter)
{
    if (serialText.empty())
        return Status::success();
    Status profileStatus = Status::success();
    if (!folder.empty()) {
        const std::filesystem::path profile = folder / (std::string(serialText) + ".cfg");
        IniFile ini = IniFile::load(profile);
        ini.writeString("App", "Bld", versionText);
        profileStatus = ini.save(profile);
    }
    if (!dataFile.empty()) {
        std::filesystem::path backup = dataFile;
        backup += ".BAK";
        std::error_code ignored;
        const bool dataExists = std::filesystem::exists(dataFile, ignored);
        // When the backup cannot even be looked at, making it fails for the same reason.
        const bool backupAbsent = !std::filesystem::exists(std::filesystem::symlink_status(backup, ignored));
        if (dataExists && backupAbsent) {
            const DataFileLock lock = DataFileLock::acquire(dataFile, DataFileLock::Missing::fail, waiter);
            if (!lock.held() || !copyFile(dataFile, backup))
                return Status::failure(std::string(backupFailedText));
        }
    }
    return profileStatus;
}

}  // namespace kilvar

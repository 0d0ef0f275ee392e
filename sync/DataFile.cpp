#include "sync/DataFile.h"

#include "common/AtomicFile.h"
#include "common/DateTime.h"
#include "common/IniFile.h"
#include "common/NumberText.h"
#include "common/TextEncoding.h"
#include "sync/AppDataFolder.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kilvar {

namespace {

constexpr std::size_t fixedFieldCount = 16;
constexpr std::size_t minimumFieldCount = 18;
// A torn last line is at most one line long; a longer tail without a line end is not one.
constexpr off_t longestTornTail = 64 * 1024;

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
    appendInteger(out, trip.tripType == Work || trip.tripType == PersonalHidden ? int(trip.tripType) : 0);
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

// The offset just after the last line end, found by reading backwards from the end.
std::optional<off_t> endOfLastLine(int fd, off_t size)
{
    char chunk[4096];
    off_t end = size;
    while (end > 0 && size - end < longestTornTail) {
        const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof chunk));
        const ssize_t got = ::pread(fd, chunk, static_cast<std::size_t>(end - start), start);
        if (got != end - start)
            return std::nullopt;
        for (off_t i = end - start; i-- > 0;)
            if (chunk[i] == '\n')
                return start + i + 1;
        end = start;
    }
    if (end == 0)
        return 0;
    return std::nullopt;
}

Status cutTornLine(int fd, const std::filesystem::path& path)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return Status::failure(describe("Unable to read", path, errno));
    if (info.st_size == 0)
        return Status::success();
    const auto end = endOfLastLine(fd, info.st_size);
    if (!end)
        return Status::failure("The local data file " + path.string() +
                               " does not end in a complete line and is left as it is.");
    if (*end == info.st_size)
        return Status::success();
    if (::ftruncate(fd, *end) != 0 || ::fdatasync(fd) != 0)
        return Status::failure(describe("Unable to repair", path, errno));
    return Status::success();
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
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), openStatus_(other.openStatus_),
      lastFlush_(other.lastFlush_)
{}

DataFileAppender& DataFileAppender::operator=(DataFileAppender&& other) noexcept
{
    if (this != &other) {
        closeFile();
        fd_ = std::exchange(other.fd_, -1);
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
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        file.openStatus_ = Status::failure(describe("Unable to open", path, errno));
        return file;
    }
    if (Status status = cutTornLine(fd, path); !status) {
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
    const std::string line = tripLine(trip);
    const off_t before = ::lseek(file.fd_, 0, SEEK_END);
    std::string_view rest = line;
    while (!rest.empty()) {
        const ssize_t written = ::write(file.fd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : ENOSPC;
            // Leave no part of the line behind for the next append to continue.
            if (before >= 0 && ::ftruncate(file.fd_, before) == 0)
                ::fdatasync(file.fd_);
            return Status::failure(describe("Unable to write to", file.path_, error));
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - file.lastFlush_ < DataFileAppender::flushInterval)
        return Status::success();
    file.lastFlush_ = now;
    if (::fdatasync(file.fd_) != 0)
        return Status::failure(describe("Unable to write to", file.path_, errno));
    return Status::success();
}

Status rewriteDataFile(const std::filesystem::path& path, std::span<const Trip> trips)
{
    for (const Trip& trip : trips)
        if (trip.coordinates.empty())
            return pointlessTrip(trip);
    // Written in pieces of about a megabyte: a whole file of trips held in memory costs more time
    // than formatting it.
    constexpr std::size_t pieceSize = 1 << 20;
    AtomicFileWriter writer(path);
    std::string piece;
    piece.reserve(pieceSize + 8192);
    for (const Trip& trip : trips) {
        appendLine(piece, trip);
        if (piece.size() >= pieceSize) {
            if (Status status = writer.write(piece); !status)
                return status;
            piece.clear();
        }
    }
    if (Status status = writer.write(piece); !status)
        return status;
    return writer.commit();
}

// ---- Reading ----

namespace {

constexpr std::size_t readChunk = 1 << 20;

void splitFields(std::string_view line, std::vector<std::string_view>& fields)
{
    fields.clear();
    for (;;) {
        const std::size_t comma = line.find(',');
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

TripFileReader::TripFileReader(const std::filesystem::path& path) : path_(path)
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
        begin_ = 0;
    }
    if (buffer_.empty()) {
        // Room for the whole of a small file, and always for the longest line.
        struct stat info {};
        const auto size = ::fstat(fd_, &info) == 0 ? static_cast<std::size_t>(info.st_size) : readChunk;
        buffer_.resize(std::clamp<std::size_t>(size + 1, 2 * maxLineLength + 4, readChunk));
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

bool TripFileReader::nextLine(std::string_view& line)
{
    while (!finished_) {
        const char* start = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        const std::size_t reach = std::min(available, maxLineLength + 2);  // the text, CR and LF
        const auto* lf = reach > 0 ? static_cast<const char*>(std::memchr(start, '\n', reach)) : nullptr;
        if (lf != nullptr) {
            line = std::string_view(start, static_cast<std::size_t>(lf - start));
            begin_ += line.size() + 1;
            ++lineNumber_;
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            if (line.size() > maxLineLength)
                break;
            return true;
        }
        if (available >= maxLineLength + 2) {
            line = std::string_view(start, maxLineLength);
            ++lineNumber_;
            break;
        }
        if (endOfFile_) {
            if (available > 0)
                notice_ = path_.string() + ", line " + std::to_string(lineNumber_ + 1) +
                          ": the last line has no line end and was left out.";
            finished_ = true;
            return false;
        }
        if (!fill())
            finished_ = true;
    }
    if (finished_)
        return false;
    // An overlong line: its first maxLineLength characters are read and reading ends after it.
    line = line.substr(0, maxLineLength);
    notice_ = path_.string() + ", line " + std::to_string(lineNumber_) + ": longer than " +
              std::to_string(maxLineLength) + " characters; the lines after it were left out.";
    finished_ = true;
    return true;
}

std::optional<Trip> TripFileReader::readTrip()
{
    std::string_view line;
    if (!nextLine(line))
        return std::nullopt;
    std::vector<std::string_view>& fields = fields_;
    splitFields(line, fields);
    if (fields.size() < minimumFieldCount) {
        notice_ = path_.string() + ", line " + std::to_string(lineNumber_) +
                  ": not a trip; the lines from there on were left out.";
        finished_ = true;
        return std::nullopt;
    }
    const auto startTime = parseStoredDateTime(fields[3]);
    const auto endTime = parseStoredDateTime(fields[4]);
    if (!startTime || !endTime) {
        error_ = "Error in the local data file " + path_.string() + ", line " + std::to_string(lineNumber_) +
                 ": \"" + shortened(startTime ? fields[4] : fields[3]) + "\" is not a date and time.";
        damagedLine_ = lineNumber_;
        finished_ = true;
        return std::nullopt;
    }
    Trip trip;
    trip.id = parseStoredInteger(fields[0]);
    trip.tripType = static_cast<std::uint8_t>(parseStoredInteger(fields[1]));
    trip.carId = parseStoredInteger(fields[2]);
    trip.startTime = *startTime;
    trip.endTime = *endTime;
    trip.distance = readFloat(fields[5]);
    trip.startAddress = decodeUtf8OrCp1252(fields[6]);
    trip.endAddress = decodeUtf8OrCp1252(fields[7]);
    trip.startPosition = readPosition(fields, 8);
    trip.endPosition = readPosition(fields, 12);
    trip.coordinates.reserve((fields.size() - fixedFieldCount) / 2);
    for (std::size_t i = fixedFieldCount; i + 1 < fields.size(); i += 2)
        trip.coordinates.push_back({readFloat(fields[i]), readFloat(fields[i + 1])});
    return trip;
}

LoadedTrips readDataFile(const std::filesystem::path& path)
{
    LoadedTrips loaded;
    TripFileReader reader(path);
    while (auto trip = reader.readTrip())
        loaded.trips.push_back(std::move(*trip));
    loaded.error = reader.error();
    return loaded;
}

Status backupDataFile(const std::filesystem::path& folder, std::string_view serialText,
                      const std::filesystem::path& dataFile, std::string_view versionText)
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
        // When the backup cannot even be looked at, the rename fails for the same reason.
        const bool backupAbsent = !std::filesystem::exists(std::filesystem::symlink_status(backup, ignored));
        if (dataExists && backupAbsent) {
            std::error_code error;
            std::filesystem::rename(dataFile, backup, error);
            if (error)
                return Status::failure("Error: Unable to rename local data file.");
        }
    }
    return profileStatus;
}

}  // namespace kilvar

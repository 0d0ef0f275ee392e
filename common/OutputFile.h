#pragma once

#include "common/AtomicFile.h"
#include "common/Status.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace kilvar {

// The name that stands for the standard output where a command takes an output file.
inline constexpr std::string_view standardOutputName = "-";

// A file an export writes (CSV, GPX, KML, PDF), named by the user. A regular file, or a name not
// taken yet, is replaced as AtomicFileWriter replaces it: a failure leaves an earlier file of that
// name as it was. An existing character device or pipe (/dev/null, the terminal, a FIFO a script
// reads) is written directly: a file renamed over it would take the device's place. "-" is the
// standard output. Anything else (a folder, a block device, a socket) is refused.
class OutputFile {
public:
    explicit OutputFile(const std::filesystem::path& path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    // After a failure further writes do nothing and return it.
    Status write(std::string_view bytes);
    // Puts the file in place: flushed and renamed, or for a device or pipe, closed.
    Status commit();

    // The first failure, or success.
    const Status& status() const { return status_; }
    std::uint64_t bytesWritten() const { return bytesWritten_; }

private:
    std::filesystem::path path_;
    std::unique_ptr<AtomicFileWriter> replacement_;  // none when written directly
    int fd_ = -1;
    bool closeFd_ = false;
    std::uint64_t bytesWritten_ = 0;
    Status status_ = Status::success();
};

// Whether the two names lead to one file (the same device and inode, through any link); "-" is the
// file the standard output goes to. False when either is missing.
bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// The message that refuses an output that would overwrite one of the inputs (given with what they
// are: "data file"); empty when the output is none of them. "The output d.dat is the data file
// d.dat: choose another file; nothing was written."
std::string outputOverInput(const std::filesystem::path& output,
                            std::span<const std::pair<std::string, std::filesystem::path>> inputs);

}  // namespace kilvar

/*
 * Gives tests a scratch folder of their own, plus helpers that read and write whole files as bytes
 * and count a folder's entries. A TempFolder builds its name from the process id and a per-process
 * counter. It empties and creates the folder on construction and deletes it with its contents on
 * destruction. readBytes, writeBytes and fileCount take any path, usually one under such a folder.
 */
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include <unistd.h>

namespace kilvar::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        // The counter is static and atomic, so two folders made in one process, even on different
        // threads, get different names; the process id keeps test processes that run side by side
        // apart.
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("kilvar-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        // Clears whatever is already under the same name, such as a folder left by an earlier
        // process that had the same id.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    ~TempFolder()
    {
        std::error_code ignored;
        // Gives the owner full rights first, so a test that made the folder unreadable or
        // unwritable cannot stop its removal; errors are ignored because a destructor must not
        // throw.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::string readBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, because the stream iterator is at its
    // end at once.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline int fileCount(const std::filesystem::path& folder)
{
    int count = 0;
    // Counts each entry, file or folder, at the top level only, without going into subfolders.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

}  // namespace kilvar::test

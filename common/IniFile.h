#pragma once

#include "common/Status.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kilvar {

// The INI layout of the program's preference and profile files: "[Section]" lines and
// "Key=Value" lines, sections and keys kept in the order they were first written, values stored
// as they stand (no quoting, no escaping), CR LF line ends, UTF-8. Section and key names compare
// without regard to ASCII case. A missing file, section or key reads as the default.
class IniFile {
public:
    IniFile() = default;

    // No preference file grows this large; reading one would cost seconds and memory.
    static constexpr std::uintmax_t maxFileSize = 1 << 20;

    // A missing or unreadable file gives an empty IniFile. So does a file larger than maxFileSize,
    // which is not read: `problem`, when given, then says so, naming the file.
    static IniFile load(const std::filesystem::path& path, Status* problem = nullptr);
    // The message for a file larger than maxFileSize, ending in what becomes of the settings.
    static std::string tooLargeText(const std::filesystem::path& path, std::string_view consequence);
    // Every "[Section]" and "Key=" that repeats one before it is named in `duplicates`, when given, as
    // "[Section]" or "[Section] Key"; the first counts.
    static IniFile parse(std::string_view text, std::vector<std::string>* duplicates = nullptr);
    // Reads a file whole for a command that must say why it could not: the failure names the file
    // and the reason (no such file, permission denied, a folder), or that it is larger than
    // maxFileSize and was not read.
    static Status readFile(const std::filesystem::path& path, std::string& bytes);

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // The default when the key is missing or its value is not a whole number ("0x" is hexadecimal).
    std::int32_t readInteger(std::string_view section, std::string_view key, std::int32_t defaultValue) const;
    // Written as 1 and 0; any whole number other than 0 reads as true.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, std::int64_t value);
    void writeBool(std::string_view section, std::string_view key, bool value);

    bool sectionExists(std::string_view section) const;
    bool keyExists(std::string_view section, std::string_view key) const;
    void eraseSection(std::string_view section);
    std::vector<std::string> sectionNames() const;
    std::vector<std::string> keyNames(std::string_view section) const;

    std::string text() const;
    // Writes the whole text to a temporary file beside the target and renames it over the target.
    Status save(const std::filesystem::path& path) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    const Section* findSection(std::string_view name) const;
    Section& sectionFor(std::string_view name);

    std::vector<Section> sections_;
};

}  // namespace kilvar

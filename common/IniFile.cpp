/*
 * Keeps a settings file as an ordered list of sections, each an ordered list of key and value
 * pairs, filled by parse (which load feeds with the file's decoded bytes) and written back whole
 * by text and save. Every lookup goes through sameName, which normalizes the given name the way
 * names are stored: line breaks become blanks, outer blanks go, and ASCII case is ignored. Lookups
 * walk the lists in order. Neither parse nor sectionFor ever adds a second section with an equal
 * name, and neither parse nor writeString adds a second equal key.
 */
#include "common/IniFile.h"

#include "common/AtomicFile.h"
#include "common/NumberText.h"
#include "common/TextEncoding.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace kilvar {

namespace {

// Only A to Z change. Every other byte stays as it is, including each byte of a multi-byte UTF-8
// character, so other letters compare exactly.
char lowerCase(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

std::string lowerCase(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        c = lowerCase(c);
    return lower;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerCase(a[i]) != lowerCase(b[i]))
            return false;
    return true;
}

// Carriage returns count as blanks, so the CR of a CR LF line end, left over after splitting on
// LF, falls away.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// A line break inside a name or value would start a new line of the file.
std::string singleLine(std::string_view text)
{
    std::string line(text);
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

// Names are read without the blanks around them, so they are written that way too.
std::string nameText(std::string_view name)
{
    return std::string(trimmed(singleLine(name)));
}

// Only the given name is normalized, because stored names were normalized when added: " Colors "
// finds a section stored as "colors".
bool sameName(std::string_view stored, std::string_view given)
{
    return equalsIgnoringCase(stored, nameText(given));
}

}  // namespace

IniFile IniFile::load(const std::filesystem::path& path, Status* problem)
{
    // A path that is not a regular file, missing or a folder, gives an empty IniFile and leaves
    // `problem` alone. When the size cannot be read, the file is read anyway. Duplicates are not
    // reported by this path.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return IniFile();
    if (const std::uintmax_t size = std::filesystem::file_size(path, error); !error && size > maxFileSize) {
        if (problem)
            *problem = Status::failure(tooLargeText(path, "the default settings are used"));
        return IniFile();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return IniFile();
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return parse(decodeUtf8OrCp1252(bytes));
}

std::string IniFile::tooLargeText(const std::filesystem::path& path, std::string_view consequence)
{
    return "The settings file " + path.string() + " is larger than 1 MiB and was not read; " +
           std::string(consequence) + ".";
}

Status IniFile::readFile(const std::filesystem::path& path, std::string& bytes)
{
    // The folder test comes first so that its failure says so. The size is checked after the open,
    // so a missing or forbidden file reports the reason its open failed.
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        return Status::failure("Cannot read " + path.string() + ": it is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Status::failure("Cannot read " + path.string() + ": " + std::strerror(errno));
    if (const std::uintmax_t size = std::filesystem::file_size(path, error); !error && size > maxFileSize)
        return Status::failure(tooLargeText(path, "nothing was done with it"));
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad())
        return Status::failure("Cannot read " + path.string() + ": " + std::strerror(errno));
    return Status::success();
}

IniFile IniFile::parse(std::string_view text, std::vector<std::string>* duplicates)
{
    // Splits on LF, trims each line, and skips blank lines and lines beginning with ; or #. A
    // header is the trimmed text between [ and the first ]; anything after ] is ignored. A line
    // with [ but no ] is skipped and leaves the current section unchanged. Keys before the first
    // header, lines without =, and empty keys are dropped. A key ends at the first =, so a value
    // may contain more of them.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    IniFile ini;
    // Names as they compare, to find sections and keys seen before without a walk over all of them.
    std::unordered_map<std::string, std::size_t> sectionIndex;
    // Parallel to sections_: entry i holds the lowered key names of sections_[i], and both grow
    // together.
    std::vector<std::unordered_set<std::string>> keysSeen;
    std::optional<std::size_t> current;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos)
                continue;
            const std::string name = nameText(line.substr(1, close - 1));
            // A repeated header starts no new section; its keys join the first one. For example,
            // "[A]", "x=1", "[a]", "X=2", "y=3" give one section A with x=1 and y=3, and the
            // duplicates "[a]" and "[A] X".
            const auto [found, added] = sectionIndex.try_emplace(lowerCase(name), ini.sections_.size());
            if (added) {
                ini.sections_.push_back({name, {}});
                keysSeen.emplace_back();
            } else if (duplicates) {
                duplicates->push_back("[" + name + "]");
            }
            current = found->second;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!current || equals == std::string_view::npos)
            continue;
        const std::string key = nameText(line.substr(0, equals));
        if (key.empty())
            continue;
        // The first of two equal keys is the one that counts, as when reading.
        Section& section = ini.sections_[*current];
        if (keysSeen[*current].insert(lowerCase(key)).second)
            section.entries.push_back({key, std::string(trimmed(line.substr(equals + 1)))});
        else if (duplicates)
            duplicates->push_back("[" + section.name + "] " + key);
    }
    return ini;
}

const IniFile::Section* IniFile::findSection(std::string_view name) const
{
    for (const Section& section : sections_)
        if (sameName(section.name, name))
            return &section;
    return nullptr;
}

IniFile::Section& IniFile::sectionFor(std::string_view name)
{
    for (Section& section : sections_)
        if (sameName(section.name, name))
            return section;
    sections_.push_back({nameText(name), {}});
    return sections_.back();
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const
{
    if (const Section* found = findSection(section))
        for (const Entry& entry : found->entries)
            if (sameName(entry.key, key))
                return entry.value;
    return std::string(defaultValue);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const
{
    // A missing key reads as empty text, which parseWholeNumber rejects, so it gives the default
    // like any non-number. "0x10" gives 16, and "3000000000" parses but is outside 32 bits, so it
    // also gives the default.
    const auto number = parseWholeNumber(readString(section, key, ""));
    if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max())
        return defaultValue;
    return static_cast<std::int32_t>(*number);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const
{
    // The default goes in as 1 or 0, so a missing key or a value such as "yes" returns it
    // unchanged; "2" and "-1" read as true.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // An existing entry keeps its key as first written and only its value changes; a new section
    // or key goes at the end. Values are stored untrimmed, but parse trims them, so outer blanks
    // are lost after a save and a load.
    Section& target = sectionFor(section);
    for (Entry& entry : target.entries) {
        if (sameName(entry.key, key)) {
            entry.value = singleLine(value);
            return;
        }
    }
    target.entries.push_back({nameText(key), singleLine(value)});
}

void IniFile::writeInteger(std::string_view section, std::string_view key, std::int64_t value)
{
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

bool IniFile::sectionExists(std::string_view section) const
{
    return findSection(section) != nullptr;
}

bool IniFile::keyExists(std::string_view section, std::string_view key) const
{
    const Section* found = findSection(section);
    return found != nullptr && std::any_of(found->entries.begin(), found->entries.end(),
                                           [&](const Entry& e) { return sameName(e.key, key); });
}

void IniFile::eraseSection(std::string_view section)
{
    std::erase_if(sections_, [&](const Section& s) { return sameName(s.name, section); });
}

std::vector<std::string> IniFile::sectionNames() const
{
    std::vector<std::string> names;
    for (const Section& section : sections_)
        names.push_back(section.name);
    return names;
}

std::vector<std::string> IniFile::keyNames(std::string_view section) const
{
    std::vector<std::string> names;
    if (const Section* found = findSection(section))
        for (const Entry& entry : found->entries)
            names.push_back(entry.key);
    return names;
}

std::string IniFile::text() const
{
    // Sections are separated by a blank line. A section without entries still writes its header,
    // so it survives a save and a load; an empty IniFile gives empty text.
    std::string out;
    for (const Section& section : sections_) {
        if (!out.empty())
            out += "\r\n";
        out += '[' + section.name + "]\r\n";
        for (const Entry& entry : section.entries)
            out += entry.key + '=' + entry.value + "\r\n";
    }
    return out;
}

Status IniFile::save(const std::filesystem::path& path) const
{
    return writeFileAtomically(path, text());
}

}  // namespace kilvar

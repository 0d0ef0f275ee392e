// Fuzzes: kilvar_common
// The INI reader over arbitrary text: no crash, and writing what was read gives a text that reads
// back to itself.
#include "common/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    kilvar::IniFile ini = kilvar::IniFile::parse(text);
    for (const std::string& section : ini.sectionNames())
        for (const std::string& key : ini.keyNames(section)) {
            (void)ini.readInteger(section, key, 7);
            (void)ini.readBool(section, key, true);
        }
    const std::string written = ini.text();
    if (kilvar::IniFile::parse(written).text() != written)
        __builtin_trap();
    ini.writeString("App", "Bld", text.substr(0, 16));
    ini.eraseSection("Car");
    (void)kilvar::IniFile::parse(ini.text());
    return 0;
}

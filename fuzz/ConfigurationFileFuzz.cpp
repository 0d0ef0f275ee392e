// Fuzzes: kilvar_device kilvar_usbsim
// A file given to `kilvar-tool config import`, read as a configuration and as a pending save. No
// crash; a configuration read from it writes a file that reads back to the same configuration,
// and a pending save read from it writes a file that reads back to the same records.
#include "device/ConfigurationIni.h"
#include "device/PendingSave.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace kilvar;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const ConfigurationFromIni read = configurationFromFileText(text);
    if (read.configuration) {
        const ConfigurationFromIni again = configurationFromIni(configurationToIni(*read.configuration));
        if (!again.configuration || !(*again.configuration == *read.configuration))
            __builtin_trap();
    }

    const PendingSaveRead pending = parsePendingSave(text);
    if (pending.configuration) {
        const PendingSaveRead again = parsePendingSave(pendingSaveText(*pending.configuration));
        if (!again.configuration || again.configuration->settings != pending.configuration->settings ||
            again.configuration->cars != pending.configuration->cars ||
            again.configuration->exceptions != pending.configuration->exceptions)
            __builtin_trap();
    }
    return 0;
}

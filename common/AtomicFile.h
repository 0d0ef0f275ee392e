#pragma once

#include "common/Status.h"

#include <filesystem>
#include <string_view>

namespace kilvar {

// Replaces the file's whole content so that a crash, a power loss or a full disk leaves either the
// old file or the new one, never a mix: the content goes to a temporary file in the same folder,
// is flushed to disk, and is then renamed over the target. On failure the target is untouched and
// the temporary file removed.
Status writeFileAtomically(const std::filesystem::path& path, std::string_view content);

}  // namespace kilvar

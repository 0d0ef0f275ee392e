#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kilvar {

// The logger keeps texts (makes, models, VINs, descriptions) as Windows-1252 bytes: a character
// that code page lacks would be stored as "?", and a control character would come back as
// something the user never typed. The message names the field and the first such character, for
// example `Make holds "Ł" (U+0141), a character the logger cannot store`; empty when the logger
// keeps the text as it is.
std::optional<std::string> loggerTextProblem(std::string_view field, std::string_view utf8);

}  // namespace kilvar

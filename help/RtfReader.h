#pragma once

#include "help/RichText.h"

#include <string_view>

namespace kilvar {

// Reads rich text (RTF) as the help documents use it: paragraphs with their alignment, indents and
// spacing; bold, italic, underline, font sizes and colours; bulleted and numbered paragraphs; line
// breaks, tabs, typographic characters, Windows-1252 bytes (\'hh) and Unicode characters (\uN).
// Whatever else the text holds (font and style tables, pictures, document information, unknown
// control words and destinations) is skipped, never shown. A text that is not rich text at all is
// read as plain text, one paragraph per line. Time and memory grow in step with the text's length.
RichText readRtf(std::string_view rtf);

}  // namespace kilvar

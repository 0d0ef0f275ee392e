#pragma once

#include "help/RichText.h"

#include <string_view>

class QTextDocument;

namespace kilvar {

// Fills the document the help window shows from a read help document: its paragraphs as blocks
// with their margins in pixels, its lists as the document's bulleted and numbered lists, its runs
// as text in their formats. The time it takes grows in step with the document's length.
void fillDocument(const RichText& text, QTextDocument& document);

// readRtf, then fillDocument.
void showRtf(std::string_view rtf, QTextDocument& document);

}  // namespace kilvar

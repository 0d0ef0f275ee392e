#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kilvar {

// A help document as the window shows it: paragraphs with their alignment, indents and spacing,
// each a list item or not, made of runs of text in one character format. Text is UTF-8; a tab is
// "\t" and a line break inside a paragraph is U+2028 (LINE SEPARATOR).
struct RichText {
    struct Colour {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;

        friend bool operator==(const Colour&, const Colour&) = default;
    };

    struct Format {
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int halfPoints = 0;            // the font size in half points; 0: the document's own size
        std::optional<Colour> colour;  // none: the default colour

        friend bool operator==(const Format&, const Format&) = default;
    };

    struct Run {
        std::string text;
        Format format;
    };

    enum class Alignment { left, centre, right, justify };
    enum class ListMarker { bullet, number };

    // One list: consecutive items with the same marker at the same indent.
    struct List {
        ListMarker marker = ListMarker::bullet;
        int level = 1;  // the indent in list levels, from 1
    };

    struct Paragraph {
        Alignment alignment = Alignment::left;
        int leftIndent = 0;  // twips, as are the others; a list item's indent is its list's level
        int rightIndent = 0;
        int firstLineIndent = 0;
        int spaceBefore = 0;
        int spaceAfter = 0;
        std::optional<std::size_t> list;  // index into lists, for a list item
        Format markFormat;                // the paragraph mark's format, which a bullet or number is drawn in
        std::vector<Run> runs;

        std::string text() const;
    };

    std::vector<Paragraph> paragraphs;  // at least one
    std::vector<List> lists;
};

}  // namespace kilvar

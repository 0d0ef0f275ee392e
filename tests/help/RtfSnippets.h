/*
 * Holds the shared table of RTF snippets for gtest's value-parameterised tests. rtfSnippets yields
 * every Snippet, snippetName turns each into its test name, and PrintTo shows only that name
 * whenever a value is printed. A test reads a snippet's rtf, renders the result in the notation
 * described below, and compares it to shown.
 */
#pragma once

// Pieces of rich text and what the help window shows of them, shared by the reader's tests and
// the window's document's: the paragraphs joined with "|", each with "(disc)" or "(decimal)" when
// it is a list item and "(centre)" when centred, its runs as their text or "[attributes:text]" with
// b, i, u, the point size and the colour. Texts are UTF-8.

#include <gtest/gtest.h>

#include <ostream>

namespace kilvar::test {

struct Snippet {
    // Becomes part of the test name, so it must be unique and made only of letters, digits and
    // underscores.
    const char* name;
    // The raw-string entries keep backslashes literal. The two ordinary strings carry real CR LF
    // bytes, which the reader must treat as no text in RTF and as paragraph breaks in plain text.
    const char* rtf;
    const char* shown;

    // gtest calls PrintTo to show a parameter, and printing the name alone keeps failure output
    // short instead of dumping the RTF.
    friend void PrintTo(const Snippet& snippet, std::ostream* out) { *out << snippet.name; }
};

inline const auto rtfSnippets = ::testing::Values(
    Snippet{"Paragraphs", R"({\rtf1\ansi First\par Second\par})", "First|Second"},
    Snippet{"TextAfterTheLastParagraph", R"({\rtf1 One\par Two})", "One|Two"},
    Snippet{"EmptyParagraphsStay", R"({\rtf1 A\par\par B\par})", "A||B"},
    Snippet{"SourceLineBreaksAreNoText", "{\\rtf1 Line\r\none\\par}", "Lineone"},
    Snippet{"BoldItalicUnderline", R"({\rtf1 a \b bold\b0  \i it\i0  \ul u\ulnone .\par})",
            "a [b:bold] [i:it] [u:u]."},
    Snippet{"FormattingEndsWithItsGroup", R"({\rtf1 x {\b\i y} z\par})", "x [b,i:y] z"},
    Snippet{"PlainResetsCharacters", R"({\rtf1\b\fs28 a\plain b\par})", "[b,14pt:a]b"},
    Snippet{"FontSizesInHalfPoints", R"({\rtf1\fs32 Big\fs20 small\par})", "[16pt:Big][10pt:small]"},
    Snippet{
        "ColoursFromTheTable",
        R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue128;}\cf1 red\cf2 navy\cf0 auto\cf9 far\par})",
        "[#ff0000:red][#000080:navy]autofar"},
    Snippet{"WindowsBytesAndUnicode", R"({\rtf1 caf\'e9 \'80 \u8364? \uc2\u8212--\uc0\u8226 x\par})",
            "café € € —•x"},
    Snippet{"NegativeUnicode", R"({\rtf1 \u-3913?\par})", "\uF0B7"},
    Snippet{"EscapedCharacters", R"({\rtf1 \\ \{ \} a\~b\par})", "\\ { } a\u00A0b"},
    Snippet{"NamedCharacters", R"({\rtf1 \bullet\endash\emdash\lquote\rquote\ldblquote\rdblquote\par})",
            "•–—‘’“”"},
    Snippet{"LineBreakAndTab", R"({\rtf1 A\line B\tab C\par})", "A\u2028B\tC"},
    Snippet{
        "TablesAndInformationAreSkipped",
        R"({\rtf1{\fonttbl{\f0\fswiss Arial;}{\f1 Symbol;}}{\*\generator Writer 1.0;}{\info{\title T}{\author A}}{\stylesheet{\s0 Normal;}}\f0 Text\par})",
        "Text"},
    Snippet{"UnknownWordsAndIgnorableGroupsAreSkipped",
            R"({\rtf1\unknownword12 A{\*\unknowndest hidden}B\par})", "AB"},
    Snippet{"PicturesAreSkipped", R"({\rtf1 A{\pict\pngblip 89504e470d0a}B\par})", "AB"},
    Snippet{"BinaryDataIsSkipped", R"({\rtf1 A{\pict\bin3 {}x}B\par})", "AB"},
    Snippet{"FieldsShowTheirResult",
            R"({\rtf1 See {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt the site}}.\par})",
            "See the site."},
    Snippet{
        "Bullets",
        R"({\rtf1\pard{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1{\pntxtb\'B7}}\li360\fi-360 One\par{\pntext\f1\'B7\tab}Two\par\pard After\par})",
        "(disc)One|(disc)Two|After"},
    Snippet{"WordListText", R"({\rtf1{\listtext\pard\plain\f3 \u8226\'95\tab}\ls1 Item\par})", "(disc)Item"},
    Snippet{"Numbers", R"({\rtf1{\pntext 1.\tab}\li360 First\par{\pntext 2.\tab}Second\par})",
            "(decimal)First|(decimal)Second"},
    Snippet{"Centred", R"({\rtf1\qc Title\par\pard Body\par})", "(centre)Title|Body"},
    Snippet{"StrayAndMissingBraces", R"({\rtf1 A}} B)", "A B"},
    Snippet{"CutOffInAControlWord", R"({\rtf1 A\)", "A"},
    Snippet{"CharactersBeyondTheFirst65536", R"({\rtf1 \u-10179?\u-8704? \u-8704?\par})", "😀 \uFFFD"},
    Snippet{"NotRichTextAtAll", "Just a note\r\nwith two lines", "Just a note|with two lines"});

// Serves as the instantiation's name generator, returning each snippet's name as it stands.
inline std::string snippetName(const ::testing::TestParamInfo<Snippet>& info)
{
    return info.param.name;
}

}  // namespace kilvar::test

/*
 * Checks readRtf, which fills a QTextDocument from RTF or plain text, by flattening the result
 * with the two describe overloads and comparing it with an expected UTF-16 string for each
 * Snippet. The parameterised suite covers paragraphs, character formatting, colours, escapes,
 * skipped groups and broken input. The list tests look directly at QTextList identity, at the
 * character format a list number is drawn with and at the block margins.
 */
#include "help/ui/RtfReader.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

#include <string>

namespace kilvar::test {
namespace {

// One fragment: its text, or "[attributes:text]" with b, i, u, the point size and the colour.
QString describe(const QTextFragment& fragment)
{
    const QTextCharFormat format = fragment.charFormat();
    QStringList attributes;
    // Weights at or above QFont::Bold all print as "b".
    if (format.fontWeight() >= QFont::Bold)
        attributes << QStringLiteral("b");
    if (format.fontItalic())
        attributes << QStringLiteral("i");
    if (format.fontUnderline())
        attributes << QStringLiteral("u");
    // Only properties the format sets explicitly are printed, so text whose size or colour comes
    // from defaults prints without brackets.
    if (format.hasProperty(QTextFormat::FontPointSize))
        attributes << QStringLiteral("%1pt").arg(format.fontPointSize());
    if (format.hasProperty(QTextFormat::ForegroundBrush))
        attributes << format.foreground().color().name();
    if (attributes.isEmpty())
        return fragment.text();
    return QStringLiteral("[%1:%2]").arg(attributes.join(QLatin1Char(',')), fragment.text());
}

// Blocks joined with "|", each with its list style and alignment when it has them.
QString describe(const QTextDocument& document)
{
    QStringList blocks;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QString text;
        // Disc lists print "(disc)"; every other list style prints "(decimal)".
        if (const QTextList* list = block.textList())
            text += list->format().style() == QTextListFormat::ListDisc ? QStringLiteral("(disc)")
                                                                        : QStringLiteral("(decimal)");
        if (block.blockFormat().alignment() & Qt::AlignHCenter)
            text += QStringLiteral("(centre)");
        for (auto it = block.begin(); !it.atEnd(); ++it)
            text += describe(it.fragment());
        // Blocks without text still add an entry, which keeps empty paragraphs visible between the
        // bars.
        blocks << text;
    }
    return blocks.join(QLatin1Char('|'));
}

// One case of the suite: the RTF input and the exact text describe must return for it; shown is
// UTF-16 so it can hold characters such as no-break spaces and dashes.
struct Snippet {
    const char* name;
    const char* rtf;
    const char16_t* shown;

    // Makes gtest print the case's name instead of the raw bytes of the struct.
    friend void PrintTo(const Snippet& snippet, std::ostream* out) { *out << snippet.name; }
};

class RtfReaderTest : public ::testing::TestWithParam<Snippet> {};

// Each case gets a fresh document, so formatting from one snippet cannot leak into the next.
TEST_P(RtfReaderTest, ShowsWhatTheTextMeansAndNothingOfItsMarkup)
{
    QTextDocument document;
    readRtf(GetParam().rtf, document);
    // shown is converted from UTF-16 to the same std::string form as the result, so both sides
    // compare byte for byte.
    EXPECT_EQ(describe(document).toStdString(), QString::fromUtf16(GetParam().shown).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Snippets, RtfReaderTest,
    ::testing::Values(
        Snippet{"Paragraphs", R"({\rtf1\ansi First\par Second\par})", u"First|Second"},
        Snippet{"TextAfterTheLastParagraph", R"({\rtf1 One\par Two})", u"One|Two"},
        Snippet{"EmptyParagraphsStay", R"({\rtf1 A\par\par B\par})", u"A||B"},
        Snippet{"SourceLineBreaksAreNoText", "{\\rtf1 Line\r\none\\par}", u"Lineone"},
        Snippet{"BoldItalicUnderline", R"({\rtf1 a \b bold\b0  \i it\i0  \ul u\ulnone .\par})",
                u"a [b:bold] [i:it] [u:u]."},
        Snippet{"FormattingEndsWithItsGroup", R"({\rtf1 x {\b\i y} z\par})", u"x [b,i:y] z"},
        Snippet{"PlainResetsCharacters", R"({\rtf1\b\fs28 a\plain b\par})", u"[b,14pt:a]b"},
        Snippet{"FontSizesInHalfPoints", R"({\rtf1\fs32 Big\fs20 small\par})", u"[16pt:Big][10pt:small]"},
        Snippet{
            "ColoursFromTheTable",
            R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue128;}\cf1 red\cf2 navy\cf0 auto\cf9 far\par})",
            u"[#ff0000:red][#000080:navy]autofar"},
        Snippet{"WindowsBytesAndUnicode", R"({\rtf1 caf\'e9 \'80 \u8364? \uc2\u8212--\uc0\u8226 x\par})",
                u"café € € —•x"},
        Snippet{"NegativeUnicode", R"({\rtf1 \u-3913?\par})", u"\uF0B7"},
        Snippet{"EscapedCharacters", R"({\rtf1 \\ \{ \} a\~b\par})", u"\\ { } a\u00A0b"},
        Snippet{"NamedCharacters", R"({\rtf1 \bullet\endash\emdash\lquote\rquote\ldblquote\rdblquote\par})",
                u"•–—‘’“”"},
        Snippet{"LineBreakAndTab", R"({\rtf1 A\line B\tab C\par})", u"A\u2028B\tC"},
        Snippet{
            "TablesAndInformationAreSkipped",
            R"({\rtf1{\fonttbl{\f0\fswiss Arial;}{\f1 Symbol;}}{\*\generator Writer 1.0;}{\info{\title T}{\author A}}{\stylesheet{\s0 Normal;}}\f0 Text\par})",
            u"Text"},
        Snippet{"UnknownWordsAndIgnorableGroupsAreSkipped",
                R"({\rtf1\unknownword12 A{\*\unknowndest hidden}B\par})", u"AB"},
        Snippet{"PicturesAreSkipped", R"({\rtf1 A{\pict\pngblip 89504e470d0a}B\par})", u"AB"},
        Snippet{"BinaryDataIsSkipped", R"({\rtf1 A{\pict\bin3 {}x}B\par})", u"AB"},
        Snippet{"FieldsShowTheirResult",
                R"({\rtf1 See {\field{\*\fldinst HYPERLINK "http://x"}{\fldrslt the site}}.\par})",
                u"See the site."},
        Snippet{
            "Bullets",
            R"({\rtf1\pard{\pntext\f1\'B7\tab}{\*\pn\pnlvlblt\pnf1{\pntxtb\'B7}}\li360\fi-360 One\par{\pntext\f1\'B7\tab}Two\par\pard After\par})",
            u"(disc)One|(disc)Two|After"},
        Snippet{"WordListText", R"({\rtf1{\listtext\pard\plain\f3 \u8226\'95\tab}\ls1 Item\par})",
                u"(disc)Item"},
        Snippet{"Numbers", R"({\rtf1{\pntext 1.\tab}\li360 First\par{\pntext 2.\tab}Second\par})",
                u"(decimal)First|(decimal)Second"},
        Snippet{"Centred", R"({\rtf1\qc Title\par\pard Body\par})", u"(centre)Title|Body"},
        Snippet{"StrayAndMissingBraces", R"({\rtf1 A}} B)", u"A B"},
        Snippet{"CutOffInAControlWord", R"({\rtf1 A\)", u"A"},
        Snippet{"NotRichTextAtAll", "Just a note\r\nwith two lines", u"Just a note|with two lines"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RtfReaderListTest, ConsecutiveItemsFormOneListAndAParagraphBetweenStartsAnother)
{
    QTextDocument document;
    // Blocks are 0 A, 1 B, 2 "Between" and 3 C; the plain paragraph between B and C must end the
    // first list so that C opens a new one.
    readRtf(R"({\rtf1{\pntext\'B7\tab}A\par{\pntext\'B7\tab}B\par Between\par{\pntext\'B7\tab}C\par})",
            document);
    const QTextBlock a = document.findBlockByNumber(0);
    const QTextBlock b = document.findBlockByNumber(1);
    const QTextBlock c = document.findBlockByNumber(3);
    ASSERT_NE(a.textList(), nullptr);
    EXPECT_EQ(a.textList(), b.textList());
    EXPECT_EQ(a.textList()->count(), 2);
    ASSERT_NE(c.textList(), nullptr);
    EXPECT_NE(c.textList(), a.textList());
}

TEST(RtfReaderListTest, ANumberIsDrawnInTheFormatOfItsParagraphMarkNotOfTheHeadingBefore)
{
    QTextDocument document;
    readRtf(R"({\rtf1\b\fs40 Heading\b0\fs22\par{\pntext 1.\tab}\b Step\b0  one\par})", document);
    // The number takes the format in force at its paragraph mark, \b0 and \fs22, so it is not bold
    // and is 22 half points, 11 pt, rather than the heading's bold 20 pt from \fs40.
    const QTextCharFormat number = document.findBlockByNumber(1).charFormat();
    EXPECT_LT(number.fontWeight(), QFont::Bold);
    EXPECT_EQ(number.fontPointSize(), 11);
}

TEST(RtfReaderListTest, IndentsAndSpacingBecomeMargins)
{
    QTextDocument document;
    readRtf(R"({\rtf1\li720\fi-360\sb120\sa240\ri1440 Indented\par})", document);
    const QTextBlockFormat format = document.begin().blockFormat();
    // The twip values map at 15 per unit: 720 gives 48, -360 gives -24, 120 gives 8, 240 gives 16
    // and 1440 gives 96; \fi becomes the first-line text indent, \sb and \sa the top and bottom
    // margins.
    EXPECT_EQ(format.leftMargin(), 48);
    EXPECT_EQ(format.textIndent(), -24);
    EXPECT_EQ(format.topMargin(), 8);
    EXPECT_EQ(format.bottomMargin(), 16);
    EXPECT_EQ(format.rightMargin(), 96);
}

}  // namespace
}  // namespace kilvar::test

/*
 * Checks readRtf by rendering its RichText in the compact notation RtfSnippets describes and
 * comparing that against each snippet. It then checks what that notation cannot show: how list
 * items are grouped into lists and given levels, which format a number marker takes, paragraph
 * indents and spacing, and that very long or deeply nested input is read whole.
 */
#include "help/RtfReader.h"

#include "tests/help/RtfSnippets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace kilvar::test {
namespace {

// "#1f4e79"
std::string colourName(const RichText::Colour& colour)
{
    // Eight bytes hold '#', six hex digits and the terminating zero.
    char name[8];
    std::snprintf(name, sizeof name, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
    return name;
}

// "14pt", "10.5pt"
std::string pointSize(int halfPoints)
{
    // halfPoints 21 gives 21 / 2 = 10 with a remainder of 1, so "10.5pt"; 28 gives "14pt".
    return std::to_string(halfPoints / 2) + (halfPoints % 2 != 0 ? ".5pt" : "pt");
}

std::string describe(const RichText::Run& run)
{
    std::string attributes;
    // Joins the attributes with commas in the fixed order bold, italic, underline, size, colour,
    // which is the order the snippets' expected strings use.
    const auto add = [&](const std::string& attribute) {
        attributes += attributes.empty() ? "" : ",";
        attributes += attribute;
    };
    if (run.format.bold)
        add("b");
    if (run.format.italic)
        add("i");
    if (run.format.underline)
        add("u");
    // A size of zero or less means none was set, and nothing is shown for it.
    if (run.format.halfPoints > 0)
        add(pointSize(run.format.halfPoints));
    if (run.format.colour)
        add(colourName(*run.format.colour));
    // A run with no attributes shows as bare text, so unformatted words match the snippets' plain
    // text.
    return attributes.empty() ? run.text : "[" + attributes + ":" + run.text + "]";
}

std::string describe(const RichText& text)
{
    std::string shown;
    for (const RichText::Paragraph& paragraph : text.paragraphs) {
        // Compares addresses, not contents, so a '|' goes before every paragraph but the first,
        // even when two paragraphs are equal.
        if (&paragraph != &text.paragraphs.front())
            shown += '|';
        // lists.at throws if the paragraph's list index has no entry, which fails the test. Any
        // marker other than bullet shows as "(decimal)".
        if (paragraph.list)
            shown += text.lists.at(*paragraph.list).marker == RichText::ListMarker::bullet ? "(disc)"
                                                                                           : "(decimal)";
        if (paragraph.alignment == RichText::Alignment::centre)
            shown += "(centre)";
        for (const RichText::Run& run : paragraph.runs)
            shown += describe(run);
    }
    return shown;
}

class RtfReaderTest : public ::testing::TestWithParam<Snippet> {};

TEST_P(RtfReaderTest, ShowsWhatTheTextMeansAndNothingOfItsMarkup)
{
    EXPECT_EQ(describe(readRtf(GetParam().rtf)), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Snippets, RtfReaderTest, rtfSnippets, snippetName);

TEST(RtfReaderListTest, ConsecutiveItemsFormOneListAndAParagraphBetweenStartsAnother)
{
    // Each \pntext group holds the drawn bullet of an item. "Between" has none, so it breaks the
    // run of items.
    const RichText text =
        readRtf(R"({\rtf1{\pntext\'B7\tab}A\par{\pntext\'B7\tab}B\par Between\par{\pntext\'B7\tab}C\par})");
    ASSERT_EQ(text.paragraphs.size(), 4U);
    ASSERT_TRUE(text.paragraphs[0].list);
    EXPECT_EQ(text.paragraphs[0].list, text.paragraphs[1].list);
    EXPECT_FALSE(text.paragraphs[2].list);
    ASSERT_TRUE(text.paragraphs[3].list);
    EXPECT_NE(text.paragraphs[3].list, text.paragraphs[0].list);
    EXPECT_EQ(text.lists.size(), 2U);
}

TEST(RtfReaderListTest, AnItemAtAnotherIndentOrOfAnotherKindStartsAnotherList)
{
    const RichText text =
        readRtf(R"({\rtf1{\pntext\'B7\tab}\li360 A\par{\pntext\'B7\tab}\li1080 B\par{\pntext 1.\tab}C\par})");
    // The expected levels 1 and 3 match the left indents of 360 and 1080 twips divided by 360. The
    // "1." marker makes the third item a numbered list of its own.
    ASSERT_EQ(text.lists.size(), 3U);
    EXPECT_EQ(text.lists[0].level, 1);
    EXPECT_EQ(text.lists[1].level, 3);
    EXPECT_EQ(text.lists[2].marker, RichText::ListMarker::number);
}

TEST(RtfReaderListTest, ANumberIsDrawnInTheFormatOfItsParagraphMarkNotOfTheHeadingBefore)
{
    // The heading's \b0\fs22 come before its \par, and Step's bold ends before the second \par. So
    // at that paragraph mark the text is not bold and is 22 half-points.
    const RichText text = readRtf(R"({\rtf1\b\fs40 Heading\b0\fs22\par{\pntext 1.\tab}\b Step\b0  one\par})");
    const RichText::Format& number = text.paragraphs.at(1).markFormat;
    EXPECT_FALSE(number.bold);
    EXPECT_EQ(number.halfPoints, 22);
}

TEST(RtfReaderListTest, IndentsAndSpacingAreKeptInTwips)
{
    // RTF measures these in twips, 1440 to the inch. The reader stores them unconverted, including
    // a negative first-line indent.
    const RichText text = readRtf(R"({\rtf1\li720\fi-360\sb120\sa240\ri1440 Indented\par})");
    const RichText::Paragraph& paragraph = text.paragraphs.front();
    EXPECT_EQ(paragraph.leftIndent, 720);
    EXPECT_EQ(paragraph.firstLineIndent, -360);
    EXPECT_EQ(paragraph.spaceBefore, 120);
    EXPECT_EQ(paragraph.spaceAfter, 240);
    EXPECT_EQ(paragraph.rightIndent, 1440);
}

// A help file is outside input: whatever it holds, its text is read in one pass.
TEST(RtfReaderSizeTest, LongListsAndDeepGroupsAreReadWhole)
{
    std::string items = "{\\rtf1 ";
    // With nothing between them, all 20000 items must fall into one list, the first, which is why
    // the last item has index 0.
    for (int i = 0; i < 20000; ++i)
        items += "{\\pntext\\'B7\\tab}Item " + std::to_string(i) + "\\par ";
    const RichText list = readRtf(items + "}");
    ASSERT_EQ(list.paragraphs.size(), 20000U);
    EXPECT_EQ(list.lists.size(), 1U);
    EXPECT_EQ(list.paragraphs.back().text(), "Item 19999");
    EXPECT_EQ(list.paragraphs.back().list, 0U);

    // 200000 nested groups: the reader must handle this depth without failing or losing the text
    // inside.
    const std::string deep =
        "{\\rtf1 " + std::string(200000, '{') + "deep\\par" + std::string(200000, '}') + "}";
    EXPECT_EQ(readRtf(deep).paragraphs.front().text(), "deep");
}

}  // namespace
}  // namespace kilvar::test

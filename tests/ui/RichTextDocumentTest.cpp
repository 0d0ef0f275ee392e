/*
 * Checks showRtf, which fills a QTextDocument from RTF text, by turning the document back into a
 * short string and comparing it with the expected result. The two describe overloads flatten each
 * block into its list marker, its centring and its fragments, and join the blocks with a bar. The
 * parameterised test runs every entry of rtfSnippets through this path, while the list tests look
 * straight at QTextList identity and at block and character formats. Each test builds its own
 * document, so nothing carries over between tests.
 */
#include "help/ui/RichTextDocument.h"

#include "tests/help/RtfSnippets.h"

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
    // Any weight from QFont::Bold up counts as bold, so heavier weights also print "b".
    if (format.fontWeight() >= QFont::Bold)
        attributes << QStringLiteral("b");
    if (format.fontItalic())
        attributes << QStringLiteral("i");
    if (format.fontUnderline())
        attributes << QStringLiteral("u");
    // Size and colour are listed only when the format sets them, so inherited defaults leave a
    // fragment bare: a bold 14 pt "a" becomes "[b,14pt:a]" and a plain "b" stays "b".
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
        // Any list style other than a disc prints as "(decimal)".
        if (const QTextList* list = block.textList())
            text += list->format().style() == QTextListFormat::ListDisc ? QStringLiteral("(disc)")
                                                                        : QStringLiteral("(decimal)");
        // Tested as a bit, so any alignment that includes horizontal centring prints "(centre)".
        if (block.blockFormat().alignment() & Qt::AlignHCenter)
            text += QStringLiteral("(centre)");
        for (auto it = block.begin(); !it.atEnd(); ++it)
            text += describe(it.fragment());
        // An empty paragraph still adds an empty entry, so two paragraphs around an empty one give
        // "A||B".
        blocks << text;
    }
    return blocks.join(QLatin1Char('|'));
}

class RichTextDocumentTest : public ::testing::TestWithParam<Snippet> {};

TEST_P(RichTextDocumentTest, ShowsWhatTheTextMeansAndNothingOfItsMarkup)
{
    QTextDocument document;
    showRtf(GetParam().rtf, document);
    // The whole document must match the snippet's expected text exactly, list markers and
    // formatting included.
    EXPECT_EQ(describe(document).toStdString(), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(Snippets, RichTextDocumentTest, rtfSnippets, snippetName);

TEST(RichTextDocumentListTest, ConsecutiveItemsFormOneListAndAParagraphBetweenStartsAnother)
{
    QTextDocument document;
    // Blocks 0 and 1 are A and B, block 2 is "Between" and block 3 is C, which is why block 3 is
    // picked for C below.
    showRtf(R"({\rtf1{\pntext\'B7\tab}A\par{\pntext\'B7\tab}B\par Between\par{\pntext\'B7\tab}C\par})",
            document);
    const QTextBlock a = document.findBlockByNumber(0);
    const QTextBlock b = document.findBlockByNumber(1);
    const QTextBlock c = document.findBlockByNumber(3);
    ASSERT_NE(a.textList(), nullptr);
    EXPECT_EQ(a.textList(), b.textList());
    // A count of 2 shows that "Between" did not join the first list.
    EXPECT_EQ(a.textList()->count(), 2);
    ASSERT_NE(c.textList(), nullptr);
    EXPECT_NE(c.textList(), a.textList());
}

TEST(RichTextDocumentListTest, ANumberIsDrawnInTheFormatOfItsParagraphMarkNotOfTheHeadingBefore)
{
    QTextDocument document;
    showRtf(R"({\rtf1\b\fs40 Heading\b0\fs22\par{\pntext 1.\tab}\b Step\b0  one\par})", document);
    // The block's character format is the one its list number is drawn with; \fs22 is in half
    // points, so the expected size is 11 pt.
    const QTextCharFormat number = document.findBlockByNumber(1).charFormat();
    EXPECT_LT(number.fontWeight(), QFont::Bold);
    EXPECT_EQ(number.fontPointSize(), 11);
}

TEST(RichTextDocumentListTest, IndentsAndSpacingBecomeMargins)
{
    QTextDocument document;
    showRtf(R"({\rtf1\li720\fi-360\sb120\sa240\ri1440 Indented\par})", document);
    const QTextBlockFormat format = document.begin().blockFormat();
    // Every expected value is the RTF value divided by 15: 720/15 = 48, -360/15 = -24, 120/15 = 8,
    // 240/15 = 16 and 1440/15 = 96.
    EXPECT_EQ(format.leftMargin(), 48);
    EXPECT_EQ(format.textIndent(), -24);
    EXPECT_EQ(format.topMargin(), 8);
    EXPECT_EQ(format.bottomMargin(), 16);
    EXPECT_EQ(format.rightMargin(), 96);
}

// Builds an RTF body of count paragraphs, each led by a \pntext group holding marker; with marker
// "1." and count 2 it gives "{\rtf1 {\pntext 1.\tab}Item 1\par {\pntext 1.\tab}Item 2\par }".
std::string items(const char* marker, int count)
{
    std::string rtf = "{\\rtf1 ";
    for (int i = 1; i <= count; ++i)
        rtf += std::string("{\\pntext ") + marker + "\\tab}Item " + std::to_string(i) + "\\par ";
    return rtf + "}";
}

TEST(RichTextDocumentListTest, EveryItemOfALongBulletedListShowsItsBullet)
{
    QTextDocument document;
    showRtf(items("\\'B7", 5000), document);
    ASSERT_EQ(document.blockCount(), 5000);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        ASSERT_NE(block.textList(), nullptr) << block.blockNumber();
        ASSERT_EQ(block.textList()->format().style(), QTextListFormat::ListDisc);
        // Every item stays at indent 1, so a long list does not drift deeper as it grows.
        ASSERT_EQ(block.textList()->format().indent(), 1);
    }
    EXPECT_EQ(document.lastBlock().text(), QStringLiteral("Item 5000"));
}

TEST(RichTextDocumentListTest, ALongNumberedListCountsOnPastTheItemsItsListCounts)
{
    QTextDocument document;
    // Every marker reads "1.", so any other number in the result comes from the list's own
    // counting.
    showRtf(items("1.", 1002), document);
    const QTextBlock counted = document.findBlockByNumber(999);
    ASSERT_NE(counted.textList(), nullptr);
    // Block 999 is the 1000th item: its number is still the list's item text and not part of the
    // block's own text.
    EXPECT_EQ(counted.textList()->itemText(counted), QStringLiteral("1000."));
    EXPECT_EQ(counted.text(), QStringLiteral("Item 1000"));
    const QTextBlock writtenOut = document.findBlockByNumber(1001);
    // The 1002nd item carries its number in the block text itself, followed by a no-break space,
    // and hangs it out with a negative first-line indent.
    EXPECT_EQ(writtenOut.text(), QStringLiteral("1002.\u00A0Item 1002"));
    EXPECT_LT(writtenOut.blockFormat().textIndent(), 0);
}

}  // namespace
}  // namespace kilvar::test

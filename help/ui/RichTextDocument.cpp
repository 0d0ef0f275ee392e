#include "help/ui/RichTextDocument.h"

#include "help/RtfReader.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <cmath>

namespace kilvar {

namespace {

constexpr double pixelsPerTwip = 96.0 / 1440.0;

// Each item added to a list of the document costs time in step with the items already in it, so a
// long bulleted list is shown as consecutive lists of this many items, which look the same as one.
constexpr int bulletsPerList = 16;
// A numbered list counts its own items; past this many, the numbers are written out as text.
constexpr int numbersPerList = 1000;

double pixels(int twips)
{
    return std::round(twips * pixelsPerTwip);
}

QString qText(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QTextCharFormat charFormat(const RichText::Format& character)
{
    QTextCharFormat format;
    format.setFontWeight(character.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(character.italic);
    format.setFontUnderline(character.underline);
    if (character.halfPoints > 0)
        format.setFontPointSize(character.halfPoints / 2.0);
    if (character.colour)
        format.setForeground(QColor(character.colour->red, character.colour->green, character.colour->blue));
    return format;
}

Qt::Alignment alignment(RichText::Alignment alignment)
{
    switch (alignment) {
    case RichText::Alignment::centre:
        return Qt::AlignHCenter;
    case RichText::Alignment::right:
        return Qt::AlignRight;
    case RichText::Alignment::justify:
        return Qt::AlignJustify;
    case RichText::Alignment::left:
        break;
    }
    return Qt::AlignLeft;
}

QTextBlockFormat blockFormat(const RichText::Paragraph& paragraph)
{
    QTextBlockFormat format;
    format.setAlignment(alignment(paragraph.alignment));
    format.setRightMargin(pixels(paragraph.rightIndent));
    format.setTopMargin(pixels(paragraph.spaceBefore));
    format.setBottomMargin(pixels(paragraph.spaceAfter));
    if (!paragraph.list) {
        format.setLeftMargin(pixels(paragraph.leftIndent));
        format.setTextIndent(pixels(paragraph.firstLineIndent));
    }
    return format;
}

class DocumentFiller {
public:
    DocumentFiller(const RichText& text, QTextDocument& document)
        : text_(text), document_(document), cursor_(&document)
    {}

    void fill()
    {
        cursor_.beginEditBlock();
        for (std::size_t i = 0; i < text_.paragraphs.size(); ++i)
            paragraph(text_.paragraphs[i], i == 0);
        cursor_.endEditBlock();
    }

private:
    void paragraph(const RichText::Paragraph& paragraph, bool first)
    {
        if (!first)
            cursor_.insertBlock();
        const std::optional<int> writtenNumber = numberWrittenOut(paragraph);
        if (writtenNumber)
            cursor_.insertText(QStringLiteral("%1.\u00A0").arg(*writtenNumber),
                               charFormat(paragraph.markFormat));
        for (const RichText::Run& run : paragraph.runs)
            cursor_.insertText(qText(run.text), charFormat(run.format));
        QTextBlockFormat format = blockFormat(paragraph);
        if (writtenNumber) {
            const int level = text_.lists[*paragraph.list].level;
            format.setLeftMargin(document_.indentWidth() * level);
            format.setTextIndent(-document_.indentWidth());
        }
        cursor_.setBlockFormat(format);
        // The paragraph mark's format, which a list's bullet or number is drawn in.
        cursor_.setBlockCharFormat(charFormat(paragraph.markFormat));
        placeInList(paragraph, writtenNumber.has_value());
    }

    // The paragraph's number, when it is an item of a numbered list past the ones the list counts.
    std::optional<int> numberWrittenOut(const RichText::Paragraph& paragraph)
    {
        if (paragraph.list != listIndex_)
            itemsInList_ = 0;
        if (!paragraph.list)
            return std::nullopt;
        ++itemsInList_;
        if (text_.lists[*paragraph.list].marker != RichText::ListMarker::number ||
            itemsInList_ <= numbersPerList)
            return std::nullopt;
        return itemsInList_;
    }

    void placeInList(const RichText::Paragraph& paragraph, bool numberWrittenOut)
    {
        const bool sameList = paragraph.list == listIndex_;
        listIndex_ = paragraph.list;
        if (!paragraph.list || numberWrittenOut) {
            list_ = nullptr;
            return;
        }
        const RichText::List& list = text_.lists[*paragraph.list];
        const bool bullets = list.marker == RichText::ListMarker::bullet;
        if (sameList && list_ != nullptr && (!bullets || list_->count() < bulletsPerList)) {
            list_->add(cursor_.block());
            return;
        }
        QTextListFormat format;
        format.setStyle(bullets ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
        format.setIndent(list.level);
        list_ = cursor_.createList(format);
    }

    const RichText& text_;
    QTextDocument& document_;
    QTextCursor cursor_;
    std::optional<std::size_t> listIndex_;
    int itemsInList_ = 0;
    QTextList* list_ = nullptr;
};

}  // namespace

void fillDocument(const RichText& text, QTextDocument& document)
{
    document.clear();
    // Nobody undoes the filling; keeping its steps would cost memory in step with the document.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    DocumentFiller(text, document).fill();
    document.setUndoRedoEnabled(undo);
}

void showRtf(std::string_view rtf, QTextDocument& document)
{
    fillDocument(readRtf(rtf), document);
}

}  // namespace kilvar

/*
 * Parses rich text straight into a QTextDocument in a single pass over the bytes. parse reads byte
 * by byte: braces push and pop a stack of GroupState, so formatting set inside a group is undone
 * at its closing brace; a backslash starts a control word or symbol; other bytes become
 * characters. Characters collect in run_ while their CharacterState stays the same, and are
 * inserted as one formatted run when it changes or the paragraph ends. endParagraph then applies
 * the paragraph formatting in force at \par, and places the block in a list when a \pntext or
 * \listtext group just before named a marker. The colour table and the marker text are read into
 * parser state through their own destinations instead of into the document.
 */
#include "help/ui/RtfReader.h"

#include "common/TextEncoding.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace kilvar {

namespace {

// 1440 twips per inch at 96 pixels per inch: 360 twips give 24 pixels.
constexpr double pixelsPerTwip = 96.0 / 1440.0;
// The left indent that counts as one list level: \li720 gives (720 + 180) / 360 = 2 levels, and
// any indent under 540 twips gives 1.
constexpr int twipsPerListLevel = 360;

// Groups whose content is never text, when they are not already marked ignorable with \*.
constexpr std::string_view skippedDestinations =
    " author buptim colorschememapping comment creatim datastore doccomm filetbl fldinst fonttbl footer"
    " footerf footerl footerr footnote generator header headerf headerl headerr info keywords latentstyles"
    " listoverridetable listtable nonshppict object operator pgdsctbl pict printim private revtbl revtim"
    " rsidtbl shppict stylesheet subject themedata title xmlnstbl ";

bool isSkippedDestination(std::string_view word)
{
    // Looks the word up between spaces, so only whole words match: "foot" is not found, although
    // "footer" is.
    return skippedDestinations.find(" " + std::string(word) + " ") != std::string_view::npos;
}

// text goes to the document, skip discards, colourTable feeds colours_, and listText collects a
// paragraph's marker text.
enum class Destination { text, skip, colourTable, listText };

struct CharacterState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0;  // 0: the document's own size
    int colour = 0;      // index into the colour table; 0: the default colour

    // Compared field by field to decide where one run ends and the next begins.
    bool operator==(const CharacterState&) const = default;
};

struct ParagraphState {
    Qt::Alignment alignment = Qt::AlignLeft;
    int leftIndent = 0;  // twips, as are the others
    int rightIndent = 0;
    int firstLineIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
};

// One per open group. Opening a group copies the enclosing group's state, so a setting made inside
// it lasts until its closing brace.
struct GroupState {
    CharacterState character;
    ParagraphState paragraph;
    Destination destination = Destination::text;
    int unicodeSkip = 1;  // \ucN: fallback characters that follow each \uN
};

// A paragraph's bullet or number, from its \pntext or \listtext group.
enum class ListMarker { none, bullet, number };

// Builds, once and on first use, a table of all 256 bytes as characters through cp1252ToUtf8; a
// byte that converts to nothing becomes '?'.
QChar cp1252Character(unsigned char byte)
{
    static const std::array<QChar, 256> table = [] {
        std::array<QChar, 256> characters{};
        for (int i = 0; i < 256; ++i) {
            const std::string utf8 = cp1252ToUtf8(std::string(1, static_cast<char>(i)));
            const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
            characters[static_cast<std::size_t>(i)] = text.isEmpty() ? QChar(u'?') : text.front();
        }
        return characters;
    }();
    return table[byte];
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // -1 marks a character that is not a hex digit, and hexByte then drops the escape.
    return -1;
}

class RtfParser {
public:
    RtfParser(std::string_view rtf, QTextDocument& document) : rtf_(rtf), cursor_(&document)
    {
        colours_.emplace_back();  // entry 0: the default colour, until the table says otherwise
    }

    void parse()
    {
        while (pos_ < rtf_.size()) {
            const char c = rtf_[pos_++];
            switch (c) {
            case '{':
                openGroup();
                break;
            case '}':
                closeGroup();
                break;
            case '\\':
                controlSequence();
                break;
            // Raw line ends only lay out the source; a paragraph ends at \par, or at a backslash
            // that stands before a line end.
            case '\r':
            case '\n':
                break;
            default:
                textByte(static_cast<unsigned char>(c));
            }
        }
        // Ends a last paragraph that has text but no closing \par, and makes an input without any
        // paragraph still yield one block in the current formatting.
        if (paragraphOpen_ || paragraphs_ == 0)
            endParagraph();
    }

private:
    GroupState& state() { return stack_.back(); }

    void openGroup()
    {
        // stack_ starts with one entry and closeGroup never pops it, so back() always exists.
        stack_.push_back(stack_.back());
        // Tells the next control word that it comes first in its group, which is how a destination
        // such as \fonttbl is recognised.
        groupStart_ = true;
        pendingSkip_ = 0;
    }

    void closeGroup()
    {
        if (stack_.size() <= 1)
            return;  // a stray closing brace
        const Destination closed = state().destination;
        stack_.pop_back();
        groupStart_ = false;
        pendingSkip_ = 0;
        // Only when the outermost listText group closes, and not a group nested in it, does the
        // collected text become the paragraph's marker.
        if (closed == Destination::listText && state().destination != Destination::listText)
            takeListMarker();
    }

    void controlSequence()
    {
        // A backslash at the very end of the input is ignored.
        if (pos_ >= rtf_.size())
            return;
        const char c = rtf_[pos_];
        if (!isLetter(c)) {
            ++pos_;
            controlSymbol(c);
            groupStart_ = false;
            return;
        }
        const std::size_t start = pos_;
        while (pos_ < rtf_.size() && isLetter(rtf_[pos_]))
            ++pos_;
        const std::string_view word = rtf_.substr(start, pos_ - start);
        std::optional<int> parameter;
        const std::size_t numberStart = pos_;
        if (pos_ < rtf_.size() && rtf_[pos_] == '-')
            ++pos_;
        while (pos_ < rtf_.size() && rtf_[pos_] >= '0' && rtf_[pos_] <= '9')
            ++pos_;
        // A lone minus is not a parameter: pos_ goes back to it and it is read as text, so \b-x is
        // \b without a parameter followed by "-x".
        if (pos_ > numberStart && !(pos_ == numberStart + 1 && rtf_[numberStart] == '-')) {
            long value = 0;
            std::from_chars(rtf_.data() + numberStart, rtf_.data() + pos_, value);
            // Clamped so the narrowing to int cannot wrap; from_chars leaves value at 0 when the
            // digits overflow a long.
            parameter = static_cast<int>(std::clamp<long>(value, -2'000'000'000L, 2'000'000'000L));
        } else {
            pos_ = numberStart;
        }
        // One space after a control word ends it and is not text.
        if (pos_ < rtf_.size() && rtf_[pos_] == ' ')
            ++pos_;
        const bool atGroupStart = groupStart_;
        groupStart_ = false;
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        controlWord(word, parameter, atGroupStart);
    }

    void controlSymbol(char c)
    {
        switch (c) {
        case '\\':
        case '{':
        case '}':
            character(QChar::fromLatin1(c));
            break;
        case '~':
            character(QChar(0x00A0));
            break;
        case '_':
            character(QChar(0x2011));
            break;
        case '*':
            // The rest of the group, and any group opened inside it, is discarded, unless a later
            // control word sets another destination.
            state().destination = Destination::skip;
            break;
        case '\'':
            hexByte();
            break;
        case '\r':
        case '\n':
            // A backslash before a line end acts as \par.
            if (state().destination == Destination::text)
                endParagraph();
            break;
        default:
            break;  // \- optional hyphen, \: index entries and the like
        }
    }

    void hexByte()
    {
        // Needs two more bytes; near the end of the input, \' is dropped.
        if (pos_ + 2 > rtf_.size())
            return;
        const int high = hexValue(rtf_[pos_]);
        const int low = hexValue(rtf_[pos_ + 1]);
        // Both bytes are consumed even when they are not hex, so \'zz drops the escape and both
        // bytes.
        pos_ += 2;
        if (high < 0 || low < 0)
            return;
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        character(cp1252Character(static_cast<unsigned char>(high * 16 + low)));
    }

    void controlWord(std::string_view word, std::optional<int> parameter, bool atGroupStart)
    {
        const int value = parameter.value_or(1);
        GroupState& group = state();
        // Only a group's first word can name a destination: {\info ...} is skipped, while \author
        // in mid-group does nothing.
        if (atGroupStart && isSkippedDestination(word)) {
            group.destination = Destination::skip;
            return;
        }
        // The table replaces the default entry 0. An entry with no component before its ';' is
        // stored empty, so \cf to it keeps the default colour.
        if (word == "colortbl") {
            group.destination = Destination::colourTable;
            colours_.clear();
            colour_ = {};
            return;
        }
        if (word == "pntext" || word == "listtext") {
            group.destination = Destination::listText;
            listText_.clear();
            return;
        }
        if (group.destination == Destination::colourTable) {
            colourComponent(word, value);
            return;
        }
        // \binN is followed by N raw bytes, which are jumped over unread; a negative N skips none,
        // and the jump stops at the end of the input.
        if (word == "bin") {
            pos_ = std::min(rtf_.size(), pos_ + static_cast<std::size_t>(std::max(0, value)));
            return;
        }
        if (characterWord(word, parameter, group.character) || paragraphWord(word, value, group.paragraph))
            return;
        specialWord(word, parameter, group);
    }

    void colourComponent(std::string_view word, int value)
    {
        const int component = std::clamp(value, 0, 255);
        if (word == "red")
            colour_.setRed(component);
        else if (word == "green")
            colour_.setGreen(component);
        else if (word == "blue")
            colour_.setBlue(component);
        colourSet_ = true;
    }

    static bool characterWord(std::string_view word, std::optional<int> parameter, CharacterState& character)
    {
        const bool on = parameter.value_or(1) != 0;
        if (word == "b")
            character.bold = on;
        else if (word == "i")
            character.italic = on;
        else if (word == "ul")
            character.underline = on;
        else if (word == "ulnone")
            character.underline = false;
        else if (word == "fs")
            character.halfPoints = std::clamp(parameter.value_or(24), 0, 1000);
        else if (word == "cf")
            character.colour = std::max(0, parameter.value_or(0));
        else if (word == "plain")
            character = {};
        else
            return false;
        return true;
    }

    static bool paragraphWord(std::string_view word, int value, ParagraphState& paragraph)
    {
        if (word == "pard")
            paragraph = {};
        else if (word == "ql")
            paragraph.alignment = Qt::AlignLeft;
        else if (word == "qc")
            paragraph.alignment = Qt::AlignHCenter;
        else if (word == "qr")
            paragraph.alignment = Qt::AlignRight;
        else if (word == "qj")
            paragraph.alignment = Qt::AlignJustify;
        else if (word == "li")
            paragraph.leftIndent = value;
        else if (word == "ri")
            paragraph.rightIndent = value;
        else if (word == "fi")
            paragraph.firstLineIndent = value;
        else if (word == "sb")
            paragraph.spaceBefore = value;
        else if (word == "sa")
            paragraph.spaceAfter = value;
        else
            return false;
        return true;
    }

    void specialWord(std::string_view word, std::optional<int> parameter, GroupState& group)
    {
        // Outside the text destination these end nothing.
        if (word == "par" || word == "page" || word == "sect") {
            if (group.destination == Destination::text)
                endParagraph();
        } else if (word == "line") {
            character(QChar::LineSeparator);
        } else if (word == "tab") {
            character(QChar(u'\t'));
        } else if (word == "u" && parameter) {
            // A signed 16-bit value; the fallback characters after it are for readers without Unicode.
            const int code = *parameter < 0 ? *parameter + 65536 : *parameter;
            if (code > 0 && code < 65536)
                character(QChar(static_cast<char16_t>(code)));
            // The next unicodeSkip text bytes, \'hh escapes or control words are dropped.
            pendingSkip_ = group.unicodeSkip;
        } else if (word == "uc") {
            group.unicodeSkip = std::max(0, parameter.value_or(1));
        } else if (const std::optional<QChar> symbol = namedCharacter(word)) {
            character(*symbol);
        }
    }

    static std::optional<QChar> namedCharacter(std::string_view word)
    {
        static const std::array<std::pair<std::string_view, char16_t>, 10> names{{
            {"bullet", 0x2022},
            {"endash", 0x2013},
            {"emdash", 0x2014},
            {"lquote", 0x2018},
            {"rquote", 0x2019},
            {"ldblquote", 0x201C},
            {"rdblquote", 0x201D},
            {"enspace", 0x2002},
            {"emspace", 0x2003},
            {"qmspace", 0x2005},
        }};
        for (const auto& [name, code] : names)
            if (name == word)
                return QChar(code);
        return std::nullopt;
    }

    void textByte(unsigned char byte)
    {
        // In the colour table, text matters only as ';', which ends an entry.
        if (state().destination == Destination::colourTable) {
            if (byte == ';')
                commitColour();
            return;
        }
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        character(cp1252Character(byte));
    }

    void commitColour()
    {
        colours_.push_back(colourSet_ ? std::optional<QColor>(colour_) : std::nullopt);
        colour_ = {};
        colourSet_ = false;
    }

    void character(QChar c)
    {
        // Marker text is collected; characters in skipped or colour-table groups are dropped.
        switch (state().destination) {
        case Destination::text:
            break;
        case Destination::listText:
            listText_ += c;
            return;
        default:
            return;
        }
        // A paragraph's block is inserted at its first character, except for the first paragraph,
        // which uses the document's existing empty block.
        if (!paragraphOpen_) {
            if (paragraphs_ > 0)
                cursor_.insertBlock();
            paragraphOpen_ = true;
        }
        // A format change ends the current run; each run takes the format of its first character.
        if (!run_.isEmpty() && !(runFormat_ == state().character))
            flushRun();
        if (run_.isEmpty())
            runFormat_ = state().character;
        run_ += c;
    }

    void flushRun()
    {
        if (run_.isEmpty())
            return;
        cursor_.insertText(run_, charFormat(runFormat_));
        run_.clear();
    }

    QTextCharFormat charFormat(const CharacterState& character) const
    {
        QTextCharFormat format;
        format.setFontWeight(character.bold ? QFont::Bold : QFont::Normal);
        format.setFontItalic(character.italic);
        format.setFontUnderline(character.underline);
        if (character.halfPoints > 0)
            format.setFontPointSize(character.halfPoints / 2.0);
        // A \cf past the table, or to an empty entry, leaves the foreground unset, so the text
        // takes the widget's text colour.
        const auto index = static_cast<std::size_t>(character.colour);
        if (index < colours_.size() && colours_[index])
            format.setForeground(*colours_[index]);
        return format;
    }

    void takeListMarker()
    {
        const QString marker = listText_.trimmed();
        listText_.clear();
        if (marker.isEmpty())
            return;
        const QChar first = marker.front();
        // A first character among these symbols, or 'o', makes a bullet; a digit, as in "1." or
        // "12)", makes a number; any other character leaves the marker as it was.
        if (first == QChar(0x2022) || first == QChar(0x00B7) || first == QChar(u'o') ||
            first == QChar(0x00A7))
            listMarker_ = ListMarker::bullet;
        else if (first.isDigit())
            listMarker_ = ListMarker::number;
    }

    // Ends the paragraph at \par: its formatting is the one in force now.
    void endParagraph()
    {
        // A \par without text still makes its own block, so empty lines keep their place.
        if (!paragraphOpen_) {
            if (paragraphs_ > 0)
                cursor_.insertBlock();
            paragraphOpen_ = true;
        }
        flushRun();
        const ParagraphState& paragraph = state().paragraph;
        QTextBlockFormat format;
        format.setAlignment(paragraph.alignment);
        format.setRightMargin(pixels(paragraph.rightIndent));
        format.setTopMargin(pixels(paragraph.spaceBefore));
        format.setBottomMargin(pixels(paragraph.spaceAfter));
        // A list item takes its indent from its list, so its \li and \fi are not applied.
        if (listMarker_ == ListMarker::none) {
            format.setLeftMargin(pixels(paragraph.leftIndent));
            format.setTextIndent(pixels(paragraph.firstLineIndent));
        }
        cursor_.setBlockFormat(format);
        // The paragraph mark's format, which a list's bullet or number is drawn in.
        cursor_.setBlockCharFormat(charFormat(state().character));
        placeInList(paragraph);

        ++paragraphs_;
        paragraphOpen_ = false;
        // A marker belongs to one paragraph; the next item needs its own \listtext.
        listMarker_ = ListMarker::none;
    }

    // Consecutive items of one kind at one indent form one list.
    void placeInList(const ParagraphState& paragraph)
    {
        // A paragraph outside a list breaks the chain, so the next item starts a new list.
        if (listMarker_ == ListMarker::none) {
            list_ = nullptr;
            return;
        }
        const QTextListFormat::Style style =
            listMarker_ == ListMarker::bullet ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal;
        const int indent = std::max(1, (paragraph.leftIndent + twipsPerListLevel / 2) / twipsPerListLevel);
        // Joins the running list only when style and level both match; a bullet after a numbered
        // item, or an item at another indent, starts a new list, whose numbering begins again at
        // 1.
        if (list_ != nullptr && list_->format().style() == style && list_->format().indent() == indent) {
            list_->add(cursor_.block());
            return;
        }
        QTextListFormat format;
        format.setStyle(style);
        format.setIndent(indent);
        list_ = cursor_.createList(format);
    }

    // Rounded to whole pixels: 100 twips give 6.67, shown as 7.
    static double pixels(int twips) { return std::round(twips * pixelsPerTwip); }

    std::string_view rtf_;
    std::size_t pos_ = 0;
    QTextCursor cursor_;
    std::vector<GroupState> stack_{GroupState{}};
    bool groupStart_ = false;
    int pendingSkip_ = 0;

    // Indexed by the \cf number; an empty entry means the default colour.
    std::vector<std::optional<QColor>> colours_;
    QColor colour_;
    bool colourSet_ = false;

    QString listText_;
    ListMarker listMarker_ = ListMarker::none;
    // The list the previous paragraph joined, or null after a paragraph outside a list.
    QTextList* list_ = nullptr;

    QString run_;
    CharacterState runFormat_;
    bool paragraphOpen_ = false;
    // Paragraphs ended so far; while it is 0, the first block is still the document's initial one.
    int paragraphs_ = 0;
};

}  // namespace

void readRtf(std::string_view rtf, QTextDocument& document)
{
    document.clear();
    // Anything that does not start exactly with {\rtf, including text led by a space, is decoded
    // by decodeUtf8OrCp1252 and shown as plain text.
    if (!rtf.starts_with("{\\rtf")) {
        const std::string text = decodeUtf8OrCp1252(rtf);
        document.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        return;
    }
    RtfParser(rtf, document).parse();
}

}  // namespace kilvar

/*
 * Turns a help document's bytes into RichText: bytes that do not start with the RTF header become
 * one plain paragraph per line, and anything else goes through RtfParser in one forward pass. The
 * parser keeps a stack of GroupState, one per open brace, so formatting and destinations set
 * inside a group end at its closing brace. Text is added to runs of the open paragraph, and \par
 * and its kin end that paragraph with the paragraph formatting in force then. \pntext and
 * \listtext groups are not shown; their text decides a bullet or number marker, which endParagraph
 * uses to place the paragraph in a list.
 */
#include "help/RtfReader.h"

#include "common/Bytes.h"
#include "common/TextEncoding.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <utility>

namespace kilvar {

namespace {

// A list item's left indent, rounded to the nearest multiple of this, gives its list level: 720
// twips is level 2.
constexpr int twipsPerListLevel = 360;

constexpr char32_t bulletCharacter = 0x2022;
constexpr char32_t lineSeparator = 0x2028;
constexpr char32_t replacementCharacter = 0xFFFD;

// Groups whose content is never text, when they are not already marked ignorable with \*.
constexpr std::string_view skippedDestinations =
    " author buptim colorschememapping comment creatim datastore doccomm filetbl fldinst fonttbl footer"
    " footerf footerl footerr footnote generator header headerf headerl headerr info keywords latentstyles"
    " listoverridetable listtable nonshppict object operator pgdsctbl pict printim private revtbl revtim"
    " rsidtbl shppict stylesheet subject themedata title xmlnstbl ";

// Pads the word with spaces so only a whole name matches: "foot" finds no " foot " and is not
// taken for "footer".
bool isSkippedDestination(std::string_view word)
{
    std::string padded;
    padded.reserve(word.size() + 2);
    padded += ' ';
    padded += word;
    padded += ' ';
    return skippedDestinations.find(padded) != std::string_view::npos;
}

// Where a group's text goes: into the document, nowhere, the colour table (where only ';' counts)
// or the list marker text.
enum class Destination { text, skip, colourTable, listText };

struct ParagraphState {
    RichText::Alignment alignment = RichText::Alignment::left;
    int leftIndent = 0;  // twips, as are the others
    int rightIndent = 0;
    int firstLineIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
};

// The formatting a group opens with is that of the group around it; a closing brace restores it.
struct GroupState {
    RichText::Format character;  // without its colour, which is
    int colour = 0;              // an index into the colour table; 0: the default colour
    ParagraphState paragraph;
    Destination destination = Destination::text;
    int unicodeSkip = 1;  // \ucN: fallback characters that follow each \uN
};

// A paragraph's bullet or number, from its \pntext or \listtext group.
enum class ListMarker { none, bullet, number };

const std::string& cp1252Character(unsigned char byte)
{
    // Built once on first call; a byte that cp1252ToUtf8 turns into an empty string is shown as
    // "?".
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> characters;
        for (int i = 0; i < 256; ++i) {
            std::string utf8 = cp1252ToUtf8(std::string(1, static_cast<char>(i)));
            characters[static_cast<std::size_t>(i)] = utf8.empty() ? std::string("?") : std::move(utf8);
        }
        return characters;
    }();
    return table[byte];
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The first code point of UTF-8 text that is not white space; 0 for none.
char32_t firstVisibleCharacter(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The length comes from the lead byte alone, and the lead keeps its low 7 - length bits
        // (0x1F for two bytes); a sequence cut short by the end of the text uses only the bytes
        // present.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(length);
        // Spaces, the ASCII controls from tab to CR, no-break space, next line, line and paragraph
        // separators, the U+2000 to U+200A spaces and the ideographic space all count as white
        // space.
        const bool space = code == ' ' || (code >= 0x09 && code <= 0x0D) || code == 0xA0 || code == 0x85 ||
                           code == 0x2028 || code == 0x2029 || (code >= 0x2000 && code <= 0x200A) ||
                           code == 0x3000;
        if (!space)
            return code;
    }
    return 0;
}

class RtfParser {
public:
    explicit RtfParser(std::string_view rtf) : rtf_(rtf)
    {
        // A \cf index of 0 before any \colortbl therefore finds a default (no colour) entry.
        colours_.emplace_back();  // entry 0: the default colour, until the table says otherwise
    }

    RichText parse()
    {
        // CR and LF are not text; only \par or a backslash before a line end ends a paragraph.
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
            case '\r':
            case '\n':
                break;
            default:
                textByte(static_cast<unsigned char>(c));
            }
        }
        // Keeps a last paragraph that had no \par, and gives an empty document one empty
        // paragraph, so paragraphs is never empty.
        if (paragraphOpen_ || document_.paragraphs.empty())
            endParagraph();
        return std::move(document_);
    }

private:
    // stack_ starts with one state and closeGroup never pops the last, so back() always exists.
    GroupState& state() { return stack_.back(); }

    void openGroup()
    {
        stack_.push_back(stack_.back());
        groupStart_ = true;
        pendingSkip_ = 0;
    }

    void closeGroup()
    {
        // The outermost state is kept, so a stray closing brace changes nothing.
        if (stack_.size() <= 1)
            return;  // a stray closing brace
        const Destination closed = state().destination;
        stack_.pop_back();
        groupStart_ = false;
        pendingSkip_ = 0;
        // Only leaving the outermost \listtext group reads the marker; nested groups inside it do
        // not.
        if (closed == Destination::listText && state().destination != Destination::listText)
            takeListMarker();
    }

    void controlSequence()
    {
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
        // A lone '-' with no digits is no parameter: pos_ goes back and the '-' is read as text.
        if (pos_ > numberStart && !(pos_ == numberStart + 1 && rtf_[numberStart] == '-')) {
            long value = 0;
            std::from_chars(rtf_.data() + numberStart, rtf_.data() + pos_, value);
            // A number too large for long leaves value at 0; the clamp keeps the cast to int from
            // wrapping, so \fs99999999999 ends at 1000 after characterWord's clamp.
            parameter = static_cast<int>(std::clamp<long>(value, -2'000'000'000L, 2'000'000'000L));
        } else {
            pos_ = numberStart;
        }
        // A single space after a control word is its delimiter, not text.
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
            character(static_cast<char32_t>(c));
            break;
        case '~':
            character(0x00A0);
            break;
        case '_':
            character(0x2011);
            break;
        case '*':
            // \* marks the group ignorable: everything in it is dropped up to its closing brace.
            state().destination = Destination::skip;
            break;
        case '\'':
            hexByte();
            break;
        case '\r':
        case '\n':
            // A backslash before a line end is a paragraph end, as \par is.
            if (state().destination == Destination::text)
                endParagraph();
            break;
        default:
            break;  // \- optional hyphen, \: index entries and the like
        }
    }

    void hexByte()
    {
        // \'hh takes two hex digits as one cp1252 byte, so \'e9 is 14 * 16 + 9 = 233; a pair that
        // is not hex is consumed and dropped.
        if (pos_ + 2 > rtf_.size())
            return;
        const int high = hexDigitValue(rtf_[pos_]);
        const int low = hexDigitValue(rtf_[pos_ + 1]);
        pos_ += 2;
        if (high < 0 || low < 0)
            return;
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        text(cp1252Character(static_cast<unsigned char>(high * 16 + low)));
    }

    void controlWord(std::string_view word, std::optional<int> parameter, bool atGroupStart)
    {
        // A control word without a number acts as if given 1, so \li alone sets a 1 twip indent.
        const int value = parameter.value_or(1);
        GroupState& group = state();
        // Destination names count only as a group's first control word; elsewhere a word such as
        // \info falls through and is ignored.
        if (atGroupStart && isSkippedDestination(word)) {
            group.destination = Destination::skip;
            return;
        }
        if (word == "colortbl") {
            group.destination = Destination::colourTable;
            // The table's own entries replace entry 0 too; an entry with no colour words commits
            // as none, the default colour.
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
        if (word == "bin") {
            // \binN skips N raw bytes, never past the end; a negative N skips nothing.
            pos_ = std::min(rtf_.size(), pos_ + static_cast<std::size_t>(std::max(0, value)));
            return;
        }
        if (characterWord(word, parameter, group) || paragraphWord(word, value, group.paragraph))
            return;
        specialWord(word, parameter, group);
    }

    void colourComponent(std::string_view word, int value)
    {
        // Components are clamped to 0 to 255, so \red300 gives 255.
        const auto component = static_cast<std::uint8_t>(std::clamp(value, 0, 255));
        if (word == "red")
            colour_.red = component;
        else if (word == "green")
            colour_.green = component;
        else if (word == "blue")
            colour_.blue = component;
        // Any control word inside the table, not only the three, marks the entry as a colour
        // rather than the default.
        colourSet_ = true;
    }

    static bool characterWord(std::string_view word, std::optional<int> parameter, GroupState& group)
    {
        RichText::Format& character = group.character;
        // \b and \b1 turn bold on, \b0 turns it off; the same holds for italic and underline.
        const bool on = parameter.value_or(1) != 0;
        if (word == "b") {
            character.bold = on;
        } else if (word == "i") {
            character.italic = on;
        } else if (word == "ul") {
            character.underline = on;
        } else if (word == "ulnone") {
            character.underline = false;
        } else if (word == "fs") {
            character.halfPoints = std::clamp(parameter.value_or(24), 0, 1000);
        } else if (word == "cf") {
            // Only the index is kept; format looks it up when text is written.
            group.colour = std::max(0, parameter.value_or(0));
        } else if (word == "plain") {
            character = {};
            group.colour = 0;
        } else {
            return false;
        }
        return true;
    }

    // The group's character format with its colour from the table as it stands.
    RichText::Format format()
    {
        RichText::Format format = state().character;
        const auto entry = static_cast<std::size_t>(state().colour);
        // An index past the table's end leaves the text in the default colour: \cf5 with three
        // entries gives none.
        if (entry < colours_.size())
            format.colour = colours_[entry];
        return format;
    }

    static bool paragraphWord(std::string_view word, int value, ParagraphState& paragraph)
    {
        // \pard resets all paragraph formatting to the defaults for the rest of the group.
        if (word == "pard")
            paragraph = {};
        else if (word == "ql")
            paragraph.alignment = RichText::Alignment::left;
        else if (word == "qc")
            paragraph.alignment = RichText::Alignment::centre;
        else if (word == "qr")
            paragraph.alignment = RichText::Alignment::right;
        else if (word == "qj")
            paragraph.alignment = RichText::Alignment::justify;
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
        // \page and \sect end a paragraph as \par does, and only for text meant for the document.
        if (word == "par" || word == "page" || word == "sect") {
            if (group.destination == Destination::text)
                endParagraph();
        } else if (word == "line") {
            character(lineSeparator);
        } else if (word == "tab") {
            character('\t');
        } else if (word == "u" && parameter) {
            // A signed 16-bit value; the fallback characters after it are for readers without Unicode.
            const int code = *parameter < 0 ? *parameter + 65536 : *parameter;
            if (code > 0 && code < 65536)
                utf16Unit(static_cast<char16_t>(code));
            // The next unicodeSkip bytes, \'hh pairs or control words are dropped; a zero code
            // adds nothing but still starts this skip.
            pendingSkip_ = group.unicodeSkip;
        } else if (word == "uc") {
            group.unicodeSkip = std::max(0, parameter.value_or(1));
        } else if (const char32_t symbol = namedCharacter(word); symbol != 0) {
            character(symbol);
        }
    }

    static char32_t namedCharacter(std::string_view word)
    {
        static constexpr std::array<std::pair<std::string_view, char32_t>, 10> names{{
            {"bullet", bulletCharacter},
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
                return code;
        return 0;
    }

    // \uN gives UTF-16 units: a character beyond the first 65536 comes as two of them in a row.
    void utf16Unit(char16_t unit)
    {
        // A high half waits for its low half; one already waiting becomes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            flushHighSurrogate();
            highSurrogate_ = unit;
            return;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            // A low half with no high half before it becomes U+FFFD.
            if (highSurrogate_ == 0) {
                character(replacementCharacter);
                return;
            }
            // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const char32_t code = 0x10000 + ((static_cast<char32_t>(highSurrogate_) - 0xD800) << 10) +
                                  (static_cast<char32_t>(unit) - 0xDC00);
            // Cleared before character(), whose call to text would otherwise turn it into U+FFFD.
            highSurrogate_ = 0;
            character(code);
            return;
        }
        character(unit);
    }

    void flushHighSurrogate()
    {
        if (highSurrogate_ == 0)
            return;
        highSurrogate_ = 0;
        character(replacementCharacter);
    }

    void textByte(unsigned char byte)
    {
        // In the colour table only ';' counts: it ends an entry, and digits and names between
        // entries are ignored.
        if (state().destination == Destination::colourTable) {
            if (byte == ';')
                commitColour();
            return;
        }
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        text(cp1252Character(byte));
    }

    void commitColour()
    {
        colours_.push_back(colourSet_ ? std::optional<RichText::Colour>(colour_) : std::nullopt);
        colour_ = {};
        colourSet_ = false;
    }

    void character(char32_t code)
    {
        std::string utf8;
        appendUtf8(utf8, code);
        text(utf8);
    }

    // Text in the current group's destination and format.
    void text(std::string_view utf8)
    {
        // A high surrogate left waiting with no low half becomes U+FFFD ahead of this text.
        flushHighSurrogate();
        switch (state().destination) {
        case Destination::text:
            break;
        case Destination::listText:
            listText_ += utf8;
            return;
        default:
            return;
        }
        openParagraph();
        std::vector<RichText::Run>& runs = paragraph_.runs;
        RichText::Format current = format();
        // A new run starts only when the format changes, so adjacent text in one format stays in
        // one run.
        if (runs.empty() || !(runs.back().format == current))
            runs.push_back({{}, std::move(current)});
        runs.back().text += utf8;
    }

    void openParagraph()
    {
        if (paragraphOpen_)
            return;
        paragraph_ = {};
        paragraphOpen_ = true;
    }

    void takeListMarker()
    {
        // "·\tab" or a bullet gives a bullet marker and "1.\tab" a number; any other first
        // character leaves the marker as it was.
        const char32_t first = firstVisibleCharacter(listText_);
        listText_.clear();
        if (first == bulletCharacter || first == 0x00B7 || first == 'o' || first == 0x00A7)
            listMarker_ = ListMarker::bullet;
        else if (first >= '0' && first <= '9')
            listMarker_ = ListMarker::number;
    }

    // Ends the paragraph at \par: its formatting is the one in force now.
    void endParagraph()
    {
        // A \par with no text before it still gives a paragraph, an empty one.
        openParagraph();
        const ParagraphState& state = this->state().paragraph;
        RichText::Paragraph& paragraph = paragraph_;
        paragraph.alignment = state.alignment;
        paragraph.rightIndent = state.rightIndent;
        paragraph.spaceBefore = state.spaceBefore;
        paragraph.spaceAfter = state.spaceAfter;
        paragraph.markFormat = format();
        // A list item keeps zero indents; its list's level carries the indent.
        if (listMarker_ == ListMarker::none) {
            paragraph.leftIndent = state.leftIndent;
            paragraph.firstLineIndent = state.firstLineIndent;
        }
        placeInList(state);
        document_.paragraphs.push_back(std::move(paragraph_));
        paragraphOpen_ = false;
        // The marker applies to one paragraph only; the next needs its own \listtext.
        listMarker_ = ListMarker::none;
    }

    // Consecutive items of one kind at one indent form one list.
    void placeInList(const ParagraphState& state)
    {
        if (listMarker_ == ListMarker::none) {
            currentList_.reset();
            return;
        }
        const RichText::ListMarker marker =
            listMarker_ == ListMarker::bullet ? RichText::ListMarker::bullet : RichText::ListMarker::number;
        // 540 twips rounds to (540 + 180) / 360 = 2; an indent under 180 twips still gives level
        // 1.
        const int level = std::max(1, (state.leftIndent + twipsPerListLevel / 2) / twipsPerListLevel);
        std::vector<RichText::List>& lists = document_.lists;
        // A new list starts after a paragraph that was no list item (currentList_ was reset), or
        // when the marker or level changes.
        if (!currentList_ || lists[*currentList_].marker != marker || lists[*currentList_].level != level) {
            lists.push_back({marker, level});
            currentList_ = lists.size() - 1;
        }
        paragraph_.list = currentList_;
    }

    std::string_view rtf_;
    std::size_t pos_ = 0;
    std::vector<GroupState> stack_{GroupState{}};
    // Set by an opening brace so the group's first control word can name a destination.
    bool groupStart_ = false;
    int pendingSkip_ = 0;
    char16_t highSurrogate_ = 0;

    std::vector<std::optional<RichText::Colour>> colours_;
    RichText::Colour colour_;
    // The colour table entry being built, committed as a colour only when a control word set it.
    bool colourSet_ = false;

    std::string listText_;
    // The marker for the paragraph now open, set when its \listtext group closes.
    ListMarker listMarker_ = ListMarker::none;
    // The list the previous paragraph joined; none after a paragraph that was not a list item.
    std::optional<std::size_t> currentList_;

    RichText document_;
    RichText::Paragraph paragraph_;
    bool paragraphOpen_ = false;
};

// One paragraph per line; CR LF, LF and CR all end a line.
RichText readPlainText(std::string_view bytes)
{
    const std::string text = decodeUtf8OrCp1252(bytes);
    RichText document;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find_first_of("\r\n", start);
        RichText::Paragraph paragraph;
        // With no line end left, npos - start exceeds the rest, so substr takes all of it.
        const std::string_view line = std::string_view(text).substr(start, end - start);
        // An empty line gives a paragraph with no runs.
        if (!line.empty())
            paragraph.runs.push_back({std::string(line), {}});
        document.paragraphs.push_back(std::move(paragraph));
        if (end == std::string::npos)
            break;
        // CR LF counts as one line end: "a\r\nb\n" gives "a", "b" and a last empty paragraph.
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return document;
}

}  // namespace

RichText readRtf(std::string_view rtf)
{
    // Text without the RTF header is read as plain text, one paragraph per line.
    if (!rtf.starts_with("{\\rtf"))
        return readPlainText(rtf);
    return RtfParser(rtf).parse();
}

}  // namespace kilvar

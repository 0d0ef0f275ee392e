/*
 * Caches each character's advance, in a flat array for codes below 0x250 and in a hash for the
 * rest, and builds every width and line break from these sums plus slack_. lines and lineCount
 * share one greedy breaker, so a counted row matches the lines it returns.
 */
#include "reports/ui/TextMeasure.h"

#include <algorithm>

namespace kilvar {

TextMeasure::TextMeasure(const QFont& font, QPaintDevice* device)
    : font_(font), metrics_(font, device), lineHeight_(metrics_.lineSpacing()),
      // Rounding of glyph positions on the device may add a little to a line.
      slack_(metrics_.averageCharWidth() / 4)
{}

qreal TextMeasure::advance(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < latin_.size()) {
        qreal& known = latin_[unit];
        // Zero marks an entry not yet measured, so a measured zero is kept as 1e-9 and stays
        // cached instead of being measured again on every call.
        if (known == 0)
            known = std::max<qreal>(metrics_.horizontalAdvance(c), 1e-9);
        return known;
    }
    const auto found = others_.constFind(unit);
    if (found != others_.constEnd())
        return *found;
    // Half of a surrogate pair counts as a wide letter, which keeps the sum above the painted width.
    const qreal width = c.isSurrogate() ? metrics_.maxWidth() / 2 : metrics_.horizontalAdvance(c);
    others_.insert(unit, width);
    return width;
}

qreal TextMeasure::width(QStringView text)
{
    qreal sum = slack_;
    for (const QChar c : text)
        sum += advance(c);
    return sum;
}

qreal TextMeasure::widestWord(QStringView text)
{
    qreal widest = 0;
    qreal word = 0;
    for (const QChar c : text) {
        word = c.isSpace() ? 0 : word + advance(c);
        widest = std::max(widest, word);
    }
    // A text of blanks only has no word and gets 0, without slack.
    return widest > 0 ? widest + slack_ : 0;
}

// Greedy breaking: each line takes as many whole words as fit; a word wider than a line is cut
// where the line is full.
template <typename Line> void TextMeasure::breakLines(QStringView text, qreal width, Line&& line)
{
    // At least one 'W' wide, so even a tiny width fits a wide letter per line; each gap between
    // words counts as one blank.
    const qreal limit = std::max(width - slack_, advance(QLatin1Char('W')));
    const qreal blank = advance(QLatin1Char(' '));
    // -1 means no line is open yet, so the first word emits nothing before it.
    qsizetype lineStart = -1;
    qsizetype lineEnd = 0;
    qreal lineWidth = 0;
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        while (i < size && text[i].isSpace())
            ++i;
        if (i == size)
            break;
        const qsizetype wordStart = i;
        qreal wordWidth = 0;
        while (i < size && !text[i].isSpace())
            wordWidth += advance(text[i++]);
        // With limit 50, blank 5 and words of 20, 20 and 30, the second word joins (20+5+20=45)
        // and the third (80) closes the line of the first two.
        if (lineStart >= 0 && lineWidth + blank + wordWidth <= limit) {
            lineWidth += blank + wordWidth;
            lineEnd = i;
            continue;
        }
        if (lineStart >= 0)
            line(text.sliced(lineStart, lineEnd - lineStart));
        lineStart = wordStart;
        lineWidth = 0;
        for (qsizetype k = wordStart; k < i; ++k) {
            const qreal letter = advance(text[k]);
            // k > lineStart keeps at least one letter on each line, even a letter wider than the
            // limit.
            if (lineWidth + letter > limit && k > lineStart) {
                line(text.sliced(lineStart, k - lineStart));
                lineStart = k;
                lineWidth = 0;
            }
            lineWidth += letter;
        }
        lineEnd = i;
    }
    if (lineStart >= 0)
        line(text.sliced(lineStart, lineEnd - lineStart));
}

std::vector<QStringView> TextMeasure::lines(QStringView text, qreal width)
{
    std::vector<QStringView> result;
    // The views point into text, which must outlive them.
    breakLines(text, width, [&result](QStringView line) { result.push_back(line); });
    return result;
}

int TextMeasure::lineCount(QStringView text, qreal width)
{
    int count = 0;
    breakLines(text, width, [&count](QStringView) { ++count; });
    return count;
}

qreal TextMeasure::height(QStringView text, qreal width)
{
    // A blank text breaks into no lines but still takes one line's height.
    return std::max(1, lineCount(text, width)) * lineHeight_;
}

}  // namespace kilvar

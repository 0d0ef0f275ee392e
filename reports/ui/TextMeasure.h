#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringView>

#include <array>
#include <vector>

class QPaintDevice;

namespace kilvar {

// Measures and breaks texts of one font on one paint device, so that a report knows how tall each
// row is before it paints, and paints the very lines it measured. A text's width is the sum of its
// characters' advances: never narrower than the painted text, whose kerning only draws letters
// closer. Lines break at blanks, and inside a word longer than a whole line, so nothing is cut off.
class TextMeasure {
public:
    TextMeasure(const QFont& font, QPaintDevice* device);

    const QFont& font() const { return font_; }
    qreal lineHeight() const { return lineHeight_; }
    qreal width(QStringView text);
    // The width of the text's widest word: the least a column holding it needs to break no word.
    qreal widestWord(QStringView text);
    // The text in lines no wider than the width.
    std::vector<QStringView> lines(QStringView text, qreal width);
    int lineCount(QStringView text, qreal width);
    // At least one line, also for an empty text.
    qreal height(QStringView text, qreal width);

private:
    qreal advance(QChar c);
    template <typename Line> void breakLines(QStringView text, qreal width, Line&& line);

    QFont font_;
    QFontMetricsF metrics_;
    qreal lineHeight_;
    qreal slack_;
    std::array<qreal, 0x250> latin_{};  // advances of the Latin letters, filled as met; 0 unknown
    QHash<char16_t, qreal> others_;
};

}  // namespace kilvar

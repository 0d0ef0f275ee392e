#pragma once

#include <QColor>
#include <QPalette>

namespace kilvar {

// A colour that marks something (a link, a required field) drawn on the palette's background:
// the colour itself where it reads well there, else moved towards the palette's text colour until
// it does, so that a mark chosen for a light window still reads in a dark one.
QColor readableColour(const QColor& wanted, const QPalette& palette,
                      QPalette::ColorRole background = QPalette::Base);

// The contrast ratio of two colours as the accessibility guidelines define it: 1 for the same
// colour, 21 for black on white; 4.5 is their least for text.
double contrastRatio(const QColor& a, const QColor& b);

// The colour `share` of the way from one colour to the other.
QColor mixedColour(const QColor& from, const QColor& to, double share);

}  // namespace kilvar

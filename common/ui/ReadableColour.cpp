/*
 * Measures the contrast between two colours from the accessibility guidelines' luminance, and
 * moves a marking colour towards the palette's text colour until it reaches a ratio of 4.5.
 */
#include "common/ui/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace kilvar {

namespace {

constexpr double readableContrast = 4.5;

// Relative luminance as the accessibility guidelines define it.
double luminance(const QColor& colour)
{
    // Each 0–255 channel is scaled to 0–1 and linearised: small values linearly, the rest by the
    // 2.4 power curve.
    const auto channel = [](double value) {
        value /= 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b)
{
    const double first = luminance(a);
    const double second = luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor mixedColour(const QColor& from, const QColor& to, double share)
{
    // Each channel moves the share of the way and is rounded, so 255 towards 0 at 0.25 gives 191.
    // The result is built from red, green and blue only, so it is opaque.
    const auto part = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return {part(from.red(), to.red()), part(from.green(), to.green()), part(from.blue(), to.blue())};
}

QColor readableColour(const QColor& wanted, const QPalette& palette, QPalette::ColorRole background)
{
    const QColor ground = palette.color(QPalette::Active, background);
    const QColor text =
        palette.color(QPalette::Active, background == QPalette::Base ? QPalette::Text : QPalette::WindowText);
    QColor colour = wanted;
    // At most eight steps of a quarter each; a colour still short of 4.5 after them is returned as
    // it is.
    for (int step = 0; step < 8 && contrastRatio(colour, ground) < readableContrast; ++step)
        colour = mixedColour(colour, text, 0.25);
    return colour;
}

}  // namespace kilvar

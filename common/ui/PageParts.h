#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace kilvar {

// The parts the program's pages and panels are built of.

// Fills `owner` with a frameless scroll area and returns the widget inside it, which takes the
// area's width and at least its height: a page or panel taller (or, unless `sideways` is false,
// wider) than the window scrolls instead of squeezing its texts and buttons over each other.
QWidget* scrollingContent(QWidget& owner, const QString& name, bool sideways = true);

// A page's or a dialog's heading: its text larger and bold.
QLabel* headingLabel(const QString& text, QWidget* parent);

}  // namespace kilvar

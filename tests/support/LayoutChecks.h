#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QStatusBar>
#include <QStringList>
#include <QWidget>

namespace kilvar::test {

// The visible labels and buttons under `root` that have less room than their text needs: narrower
// or lower than their smallest size, or, for a wrapped text, lower than it needs at its width. The
// status bar's free panel is left out: it cuts a long line at the window's edge by design.
inline QStringList squeezedWidgets(const QWidget& root)
{
    QStringList squeezed;
    for (const QWidget* widget : root.findChildren<QWidget*>()) {
        const auto* label = qobject_cast<const QLabel*>(widget);
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if ((label == nullptr && button == nullptr) || !widget->isVisibleTo(&root))
            continue;
        const QString text = label != nullptr ? label->text() : button->text();
        if (text.isEmpty() || qobject_cast<const QStatusBar*>(widget->parentWidget()) != nullptr)
            continue;
        const QSize needed = widget->minimumSizeHint();
        const int height =
            widget->hasHeightForWidth() ? widget->heightForWidth(widget->width()) : needed.height();
        if (widget->width() < needed.width() || widget->height() < height)
            squeezed << QStringLiteral("\"%1\" %2x%3, needs %4x%5")
                            .arg(text)
                            .arg(widget->width())
                            .arg(widget->height())
                            .arg(needed.width())
                            .arg(height);
    }
    return squeezed;
}

}  // namespace kilvar::test

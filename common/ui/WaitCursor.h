#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace kilvar {

// The hourglass for the life of a scope; the cursor before it comes back when the scope ends.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace kilvar

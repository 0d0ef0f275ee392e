#pragma once

#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kilvar::test {

// The widget a window keeps under this object name; the test fails when there is none.
template <typename Widget> Widget& widgetNamed(const QObject& parent, const char* name)
{
    auto* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) {
        ADD_FAILURE() << "no widget named " << name;
        throw std::runtime_error(std::string("no widget named ") + name);
    }
    return *widget;
}

}  // namespace kilvar::test

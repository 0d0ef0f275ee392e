// The main function of the widget tests: one QApplication for the whole program, headless unless
// a platform is chosen.

#include <QApplication>

#ifdef KILVAR_DEFER_MAP_GRAPHICS
#include "views/ui/MapGraphics.h"
#endif

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
#ifdef KILVAR_DEFER_MAP_GRAPHICS
    kilvar::deferMapGraphics();  // as the program starts: the map's graphics wait for the first Map It
#else
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
#endif
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kilvar Log"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

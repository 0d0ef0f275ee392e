// The main function of the widget tests: one QApplication for the whole program, headless unless
// a platform is chosen.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kilvar Log"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

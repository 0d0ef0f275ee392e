// kilvar-panel-screens car|car-edit|mile-tracking
// The main window against the logger (the simulated one of KILVAR_SIM_IMAGE under LD_PRELOAD),
// read as Synchronize reads it, with one settings panel open in the side panel, for
// scripts/screenshot. The "Mile Tracking Settings" panel, hidden in the program, is shown for its
// picture.

#include "device/ui/ReadFlow.h"
#include "device/ui/CarSettingsPanel.h"
#include "shell/ui/CategoryPanel.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/SidePanel.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <string_view>

namespace {

void openPanel(kilvar::MainWindow& window, std::string_view panel)
{
    kilvar::readFromDevice(window.context());
    window.showDeviceSettings();
    kilvar::SidePanel& side = window.sidePanel();
    if (panel == "mile-tracking") {
        side.findChild<kilvar::CategoryPanel*>(QStringLiteral("WorkSchedulePanel"))->setVisible(true);
        side.expandOnly(kilvar::SidePanel::Category::mileTracking);
    } else {
        side.expandOnly(kilvar::SidePanel::Category::carSettings);
    }
    window.openSidePanel();
    if (panel == "car-edit")
        window.carSettings().editOrCancel();
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string_view panel = argc == 2 ? argv[1] : "";
    if (panel != "car" && panel != "car-edit" && panel != "mile-tracking") {
        std::fprintf(stderr, "usage: kilvar-panel-screens car|car-edit|mile-tracking\n");
        return 64;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kilvar Log"));
    kilvar::MainWindow window;
    window.show();
    QTimer::singleShot(0, &window, [&window, panel] { openPanel(window, panel); });
    return QApplication::exec();
}

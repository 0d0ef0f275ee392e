#pragma once

#include <QWidget>

class QPushButton;

namespace kilvar {

// The "Settings / Synchronize" page (WelcomeTab): what the program does, and the buttons that start it.
class WelcomePage : public QWidget {
    Q_OBJECT

public:
    explicit WelcomePage(QWidget* parent = nullptr);

    QPushButton* SynchronizeButton = nullptr;
    QPushButton* CarSettingsButton = nullptr;
    QPushButton* MileTrackingSettingsButton = nullptr;
    QPushButton* OpenPrintReportSettingsButton = nullptr;
    QPushButton* ViewTripsButton = nullptr;
};

}  // namespace kilvar

#pragma once

#include <QWidget>

class QPushButton;

namespace kilvar {

// The "Settings / Synchronize" page (WelcomeTab): what the program does and the buttons that
// start it.
class WelcomePage : public QWidget {
    Q_OBJECT

public:
    explicit WelcomePage(QWidget* parent = nullptr);

    QPushButton* synchronizeButton_ = nullptr;
    QPushButton* carSettingsButton_ = nullptr;
    QPushButton* mileTrackingButton_ = nullptr;
    QPushButton* reportSettingsButton_ = nullptr;
    QPushButton* viewTripsButton_ = nullptr;
};

}  // namespace kilvar

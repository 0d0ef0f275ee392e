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

    void setSynchronizeEnabled(bool enabled);

signals:
    void synchronizeClicked();     // "Synchronize   "
    void carSettingsClicked();     // "Car Settings"
    void mileTrackingClicked();    // "Mile Tracking Settings", hidden
    void reportSettingsClicked();  // "Open Print Report Settings", hidden
    void viewTripsClicked();       // "   View Trips    ", hidden

private:
    QPushButton* synchronizeButton_ = nullptr;
    QPushButton* carSettingsButton_ = nullptr;
    QPushButton* mileTrackingButton_ = nullptr;
    QPushButton* reportSettingsButton_ = nullptr;
    QPushButton* viewTripsButton_ = nullptr;
};

}  // namespace kilvar

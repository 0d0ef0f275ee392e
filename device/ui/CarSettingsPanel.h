#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace kilvar {

class ProgressWindow;
class Prompter;
class TimeZoneList;
struct MainState;

// "Time / Car Settings": the current car, adding and editing a car (make, model, VIN, beginning
// mileage and its unit), the time zone of the trips grid and the "Don't log personal miles" box.
// The cars it edits live in the main window's state; "Save Configuration to Device" takes them to
// the logger.
class CarSettingsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int restHeight = 142;
    static constexpr int editHeight = 272;

    // Its buttons do nothing while a task runs behind the progress window.
    CarSettingsPanel(MainState& state, Prompter& prompter, ProgressWindow& progress, QWidget* parent = nullptr);

    // Shows the car at `index` of the car list and selects it in the current-car list.
    void showCar(int index);
    // The three buttons.
    void addCar();
    void editOrCancel();
    void saveCar();
    // A car chosen in the current-car list (or the report's unit changed): shows it.
    void chooseCar();
    // Types the four values into the edits, as the manufacturing template does before saveCar.
    void enterCar(const QString& make, const QString& model, const QString& vin, const QString& mileage);
    // Shows the state's cars, time zone and privacy switch after a device read.
    void refresh();
    // Shows the state's time zone and privacy switch, after the preference files were read.
    void showOptions();

    // Adding or editing a car: the panel stands at its edit height.
    bool isEditing() const { return panelHeight_ == editHeight; }
    int panelHeight() const { return panelHeight_; }

signals:
    void panelHeightChanged(int height);
    // A car was added or changed: the report's odometer grid takes the new car list, then the
    // device profile is written.
    void carSaved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildEditSection(QWidget* section);
    void setEditsEnabled(bool enabled);
    void clearEdits();
    void setPanelHeight(int height);
    void backToRest();

    MainState& state_;
    Prompter& prompter_;
    ProgressWindow& progress_;
    QComboBox* currentCar_ = nullptr;
    TimeZoneList* timeZone_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QCheckBox* noPersonal_ = nullptr;
    QWidget* editSection_ = nullptr;
    QLineEdit* makeEdit_ = nullptr;
    QLineEdit* modelEdit_ = nullptr;
    QLineEdit* vinEdit_ = nullptr;
    QLineEdit* mileageEdit_ = nullptr;
    QComboBox* unitList_ = nullptr;
    int panelHeight_ = restHeight;
    int selectionBeforeAdd_ = -1;
};

}  // namespace kilvar

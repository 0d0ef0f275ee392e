#pragma once

#include "common/Clock.h"
#include "device/ManufacturingSettings.h"
#include "device/ManufacturingTemplate.h"

#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;

namespace kilvar {

class DeviceMaintenance;
struct DeviceContext;

// The "Manufacture Settings" page, shown only on factory machines: every field of the logger's
// settings record, reset, save and low-level format of the logger, and the template that repeats
// up to five of these steps logger after logger with a serial-number increment and a log file.
class ManufacturingPage : public QWidget {
    Q_OBJECT

public:
    // The car editor's part in a template run: clears the car list, adds "CarMake1" "CarModel1"
    // through the editor and answers whether the car was stored.
    using DefaultCarStep = std::function<bool()>;

    ManufacturingPage(DeviceContext& context, DeviceMaintenance& maintenance, DefaultCarStep setDefaultCar,
                      const Clock& clock = systemClock(), QWidget* parent = nullptr);

    // "Read Settings": fills the boxes and the mile-tracking editor's time zone from the logger.
    void readSettings();
    // "Reset Device".
    void resetDevice();
    // "Save Settings": erases block 0 and writes a fresh settings record built from the boxes.
    void saveSettings();
    // "Init Device": the low-level format.
    void initDevice();
    // "Run Template".
    void runTemplate();

    QString fieldText(ManufacturingField field) const;
    void setFieldText(ManufacturingField field, const QString& text);
    TemplateSteps templateSteps() const;
    void setTemplateSteps(const TemplateSteps& steps);
    QString serialIncrement() const;
    void setSerialIncrement(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // Read Settings changed the time zone of the mile-tracking editor (MainState::GMTOffsetSchedule).
    void timeZoneRead();

private:
    class TemplateRun;

    static constexpr int groupColumns = 3;

    QWidget* buildBasicGroup();
    QWidget* buildGroup(const QString& title, std::initializer_list<ManufacturingField> fields);
    QWidget* buildControlGroup();
    QWidget* buildTemplateGroup();
    QLineEdit* addField(ManufacturingField field, QWidget* parent);
    ManufacturingTexts texts() const;
    void showTexts(const ManufacturingTexts& texts);
    void writeCarList();
    void arrangeGroups(int columns);

    DeviceContext& context_;
    DeviceMaintenance& maintenance_;
    DefaultCarStep setDefaultCar_;
    const Clock& clock_;

    std::array<QLineEdit*, manufacturingFieldCount> fields_{};
    QComboBox* gmtOffsetCombo_ = nullptr;
    QCheckBox* resetCheck_ = nullptr;
    QCheckBox* initCheck_ = nullptr;
    QCheckBox* setCarCheck_ = nullptr;
    QCheckBox* addToSerialCheck_ = nullptr;
    QCheckBox* saveSettingsCheck_ = nullptr;
    QLineEdit* serialIncrement_ = nullptr;
    QGridLayout* groupGrid_ = nullptr;
    std::vector<QWidget*> groups_;
    int arrangedColumns_ = 0;
};

}  // namespace kilvar

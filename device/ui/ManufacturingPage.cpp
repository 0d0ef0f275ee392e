/*
 * Builds a page of digit-only boxes for the logger's manufacturing fields, with device control
 * buttons and a template panel, and moves the box texts to and from the logger's settings record.
 * The boxes are kept in fields_ by field index, so texts() and showTexts() convert the whole set
 * at once, and saveSettings checks every box before the logger is erased. Device steps report
 * through MainState::operationSucceeded: TemplateRun clears it before each step and returns it
 * afterwards, so the shared template runner sees each step's outcome. A resize filter on the
 * scroll area rearranges the six groups into three, two or one columns.
 */
#include "device/ui/ManufacturingPage.h"

#include "common/AppDataFolder.h"
#include "common/ui/PageParts.h"
#include "common/ui/ProgressWindow.h"
#include "common/ui/Prompter.h"
#include "device/TemplateLog.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/DeviceMaintenance.h"
#include "device/ui/MainState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace kilvar {

namespace {

using F = ManufacturingField;

// Minimum width of a number box; numberBox allows up to twice this before the box stops growing.
constexpr int numberBoxWidth = 11;  // in average character widths

QString qText(std::string_view text)
{
    // Converts by explicit length, so the view does not need a terminating null.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QValidator* digitsValidator(int maxDigits, QObject* parent)
{
    // The pattern accepts zero to maxDigits digits, so an emptied box is still valid while typing;
    // maxDigits 9 gives \d{0,9}.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(maxDigits)),
                                           parent);
}

QLineEdit* numberBox(const QString& name, int maxDigits, QWidget* parent)
{
    // The object name comes from the field table, so each box can be found by name.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    // Digits only while typing; a value read from the logger is shown whole even when longer.
    edit->setValidator(digitsValidator(maxDigits, edit));
    edit->setAlignment(Qt::AlignRight);
    // With an average character width of 7 pixels, the box spans 77 to 154 pixels.
    edit->setMinimumWidth(edit->fontMetrics().averageCharWidth() * numberBoxWidth);
    edit->setMaximumWidth(edit->fontMetrics().averageCharWidth() * numberBoxWidth * 2);
    return edit;
}

QFormLayout* formLayout(QWidget* group)
{
    auto* form = new QFormLayout(group);
    form->setLabelAlignment(Qt::AlignLeft);
    // Fields keep their size hint so number boxes do not stretch across a wide group.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    return form;
}

}  // namespace

// The page's side of a template run. Each step clears the success flag, runs the page's own
// operation with its messages and answers what that operation left in the flag.
class ManufacturingPage::TemplateRun final : public TemplateOperations {
public:
    // Holds references to the page and its state, so a run must not outlive the page; runTemplate
    // keeps it on the stack.
    explicit TemplateRun(ManufacturingPage& page) : page_(page), state_(page.context_.state) {}

    bool resetDevice() override
    {
        return succeeded([this] { page_.resetDevice(); });
    }
    bool initDevice() override
    {
        return succeeded([this] { page_.initDevice(); });
    }
    // The injected car step reports its own result; the success flag plays no part here.
    bool setDefaultCar() override { return page_.setDefaultCar_(); }
    bool saveSettings() override
    {
        return succeeded([this] { page_.saveSettings(); });
    }

    // Texts go to the template as UTF-8 std::string and come back the same way.
    std::string serialNumberText() const override { return page_.fieldText(F::serialNumber).toStdString(); }
    std::string serialIncrementText() const override { return page_.serialIncrement().toStdString(); }
    void setSerialNumberText(const std::string& text) override
    {
        page_.setFieldText(F::serialNumber, QString::fromStdString(text));
    }

    void information(std::string_view text) override { page_.context_.prompter.information(qText(text)); }
    void error(std::string_view text) override { page_.context_.prompter.error(qText(text)); }

private:
    template <typename Operation> bool succeeded(Operation operation)
    {
        // Cleared first so that a step returning early on an error is read as a failure.
        state_.operationSucceeded = false;
        operation();
        return state_.operationSucceeded;
    }

    ManufacturingPage& page_;
    MainState& state_;
};

ManufacturingPage::ManufacturingPage(DeviceContext& context, DeviceMaintenance& maintenance,
                                     DefaultCarStep setDefaultCar, const Clock& clock, QWidget* parent)
    : QWidget(parent), context_(context), maintenance_(maintenance), setDefaultCar_(std::move(setDefaultCar)),
      clock_(clock)
{
    // The style sheet gives read-only boxes the window colour, so they look different from
    // editable ones.
    setObjectName(QStringLiteral("SettingsTab"));
    // Boxes that only show what the logger holds look it.
    setStyleSheet(QStringLiteral("QLineEdit[readOnly=\"true\"] { background: palette(window); }"));
    // The groups stand in three columns, or in two or one where the page is narrower (the side
    // panel open, a small window), and the page scrolls what is still too large.
    QWidget* content = scrollingContent(*this, QStringLiteral("manufacturing"));
    // The grid sits inside the scrolling content, so the groups scroll together.
    groupGrid_ = new QGridLayout(content);
    // Made in the order the focus goes through them: down the first column, then the next.
    groups_ = {buildBasicGroup(),
               buildGroup(QStringLiteral("Loging Rules"),
                          {F::degreeDifferenceToLog, F::minuteDifferenceToLog, F::fractionalDifferenceToLog,
                           F::minSpeedToLog, F::logInterval}),
               buildGroup(QStringLiteral("Memory Addresses"),
                          {F::scheduleOffset, F::exceptionsPage, F::carsPage, F::startDataBlock}),
               buildGroup(QStringLiteral("Hibernate"),
                          {F::detectingSignalInterval, F::inactivityBeforeHibernate, F::voltageThreshold}),
               buildControlGroup(),
               buildTemplateGroup()};
    // arrangedColumns_ starts at 0, so this first call always places the groups.
    arrangeGroups(groupColumns);
    // The filter watches the parent of the content, whose resizes drive the column count in
    // eventFilter.
    content->parentWidget()->installEventFilter(this);
    // Gives every box the text of a default-constructed set before anything is read from the
    // logger.
    showTexts(ManufacturingTexts{});
}

bool ManufacturingPage::eventFilter(QObject* watched, QEvent* event)
{
    // n columns need n*widest + (n-1)*spacing, so the count that fits is
    // (width+spacing)/(widest+spacing). For example, width 900, widest 280 and spacing 6 give
    // 906/286 = 3, and width 500 gives 1. The result is clamped to 1..3.
    if (event->type() == QEvent::Resize) {
        int widest = 0;
        for (const QWidget* group : groups_)
            widest = std::max(widest, group->minimumSizeHint().width());
        const int spacing = groupGrid_->horizontalSpacing();
        const QMargins margins = groupGrid_->contentsMargins();
        // Only the widget given to installEventFilter is watched, so the cast holds.
        const int width = static_cast<QWidget*>(watched)->width() - margins.left() - margins.right();
        arrangeGroups(std::clamp((width + spacing) / (widest + spacing), 1, groupColumns));
    }
    // The base filter still runs, so the resize itself is not swallowed.
    return QWidget::eventFilter(watched, event);
}

// The groups go in pairs, one above the other: the pairs fill the columns from left to right and
// go on in the rows below.
void ManufacturingPage::arrangeGroups(int columns)
{
    // Repeated resizes that keep the same count do not re-add the widgets.
    if (columns == arrangedColumns_)
        return;
    arrangedColumns_ = columns;
    for (QWidget* group : groups_)
        groupGrid_->removeWidget(group);
    // Resets stretch up to index groupColumns, which covers the stretch column used by any earlier
    // layout.
    for (int column = 0; column <= groupColumns; ++column)
        groupGrid_->setColumnStretch(column, 0);
    int lastRow = 0;
    for (std::size_t i = 0; i < groups_.size(); ++i) {
        const int pair = static_cast<int>(i / 2);
        // For example, with 2 columns group 4 is pair 2: row 2*(2/2)+0 = 2, column 0. Group 5 goes
        // below it in row 3. With 3 columns all six groups fit in rows 0 and 1.
        const int row = 2 * (pair / columns) + static_cast<int>(i % 2);
        groupGrid_->addWidget(groups_[i], row, pair % columns);
        lastRow = std::max(lastRow, row);
    }
    // rowCount can still count rows from an earlier, taller layout, so all of them are reset.
    const int rows = std::max(groupGrid_->rowCount(), lastRow + 2);
    for (int row = 0; row < rows; ++row)
        groupGrid_->setRowStretch(row, row == lastRow + 1 ? 1 : 0);
    // The column right of the last used one takes the spare width, which keeps the groups at the
    // left.
    groupGrid_->setColumnStretch(columns, 1);
}

QLineEdit* ManufacturingPage::addField(ManufacturingField field, QWidget* parent)
{
    const ManufacturingFieldInfo& info = fieldInfo(field);
    QLineEdit* edit = numberBox(qText(info.controlName), info.maxDigits, parent);
    edit->setReadOnly(info.readOnly);
    // Stored by enum value, which is the index fieldText, texts and showTexts use.
    fields_[static_cast<std::size_t>(field)] = edit;
    return edit;
}

QWidget* ManufacturingPage::buildBasicGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Basic"), this);
    QFormLayout* form = formLayout(group);
    for (const F field : {F::validityFlag, F::serialNumber, F::startMode, F::blinking})
        form->addRow(qText(fieldInfo(field).label), addField(field, group));
    gmtOffsetCombo_ = new QComboBox(group);
    gmtOffsetCombo_->setObjectName(QStringLiteral("gmtOffsetCombo"));
    // Gives 24 entries from -11 to +12; positive offsets get a plus sign and zero shows as 0.
    for (int offset = -11; offset <= 12; ++offset)
        gmtOffsetCombo_->addItem(offset > 0 ? QStringLiteral("+%1").arg(offset) : QString::number(offset));
    gmtOffsetCombo_->setCurrentText(QStringLiteral("-8"));
    form->addRow(QStringLiteral("Default GMT Offset"), gmtOffsetCombo_);
    return group;
}

QWidget* ManufacturingPage::buildGroup(const QString& title, std::initializer_list<ManufacturingField> fields)
{
    auto* group = new QGroupBox(title, this);
    QFormLayout* form = formLayout(group);
    for (const F field : fields)
        form->addRow(qText(fieldInfo(field).label), addField(field, group));
    return group;
}

QWidget* ManufacturingPage::buildControlGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Control Device"), this);
    auto* layout = new QVBoxLayout(group);
    auto addButton = [&](const char* name, const QString& caption, void (ManufacturingPage::*handler)()) {
        auto* button = new QPushButton(caption, group);
        button->setObjectName(QString::fromLatin1(name));
        connect(button, &QPushButton::clicked, this,
                context_.progress.whenIdle([this, handler] { (this->*handler)(); }));
        layout->addWidget(button);
    };
    addButton("cxButtonReadDevice", QStringLiteral("Read Settings"), &ManufacturingPage::readSettings);
    addButton("cxButtonReset", QStringLiteral("Reset Device"), &ManufacturingPage::resetDevice);
    addButton("cxButtonSave", QStringLiteral("Save Settings"), &ManufacturingPage::saveSettings);
    addButton("cxEraseButton", QStringLiteral("Init Device"), &ManufacturingPage::initDevice);
    layout->addStretch(1);
    return group;
}

QWidget* ManufacturingPage::buildTemplateGroup()
{
    auto* group = new QGroupBox(QStringLiteral("Template Settings"), this);
    auto* layout = new QVBoxLayout(group);
    auto addCheck = [&](const char* name, const QString& caption) {
        auto* box = new QCheckBox(caption, group);
        box->setObjectName(QString::fromLatin1(name));
        return box;
    };
    // The numbers in the captions follow the order of the TemplateSteps fields read in
    // templateSteps().
    resetCheck_ = addCheck("ResetCheckBox", QStringLiteral("1) Reset"));
    initCheck_ = addCheck("InitCheckBox", QStringLiteral("2) Init Device"));
    setCarCheck_ = addCheck("SetCarCheckBox", QStringLiteral("3) Set Default Car"));
    addToSerialCheck_ = addCheck("AddToSerialNoCheckBox", QStringLiteral("4) Serial No +"));
    saveSettingsCheck_ = addCheck("SaveSettingsCheckBox", QStringLiteral("5) Save Settings"));
    // The increment allows up to nine digits and starts at 1.
    serialIncrement_ = numberBox(QStringLiteral("SerialAdditionEdit1"), 9, group);
    serialIncrement_->setText(QStringLiteral("1"));

    for (QCheckBox* box : {resetCheck_, initCheck_, setCarCheck_})
        layout->addWidget(box);
    auto* serialRow = new QHBoxLayout;
    serialRow->addWidget(addToSerialCheck_);
    serialRow->addWidget(serialIncrement_);
    serialRow->addStretch(1);
    layout->addLayout(serialRow);
    layout->addWidget(saveSettingsCheck_);

    auto* run = new QPushButton(QStringLiteral("Run Template"), group);
    run->setObjectName(QStringLiteral("DefaultInitButton"));
    connect(run, &QPushButton::clicked, this, context_.progress.whenIdle([this] { runTemplate(); }));
    layout->addWidget(run);
    layout->addStretch(1);
    return group;
}

QString ManufacturingPage::fieldText(ManufacturingField field) const
{
    return fields_[static_cast<std::size_t>(field)]->text();
}

void ManufacturingPage::setFieldText(ManufacturingField field, const QString& text)
{
    fields_[static_cast<std::size_t>(field)]->setText(text);
}

TemplateSteps ManufacturingPage::templateSteps() const
{
    // Braced in the same order as the fields set in setTemplateSteps.
    return {resetCheck_->isChecked(), initCheck_->isChecked(), setCarCheck_->isChecked(),
            addToSerialCheck_->isChecked(), saveSettingsCheck_->isChecked()};
}

void ManufacturingPage::setTemplateSteps(const TemplateSteps& steps)
{
    resetCheck_->setChecked(steps.reset);
    initCheck_->setChecked(steps.initDevice);
    setCarCheck_->setChecked(steps.setDefaultCar);
    addToSerialCheck_->setChecked(steps.addToSerialNumber);
    saveSettingsCheck_->setChecked(steps.saveSettings);
}

QString ManufacturingPage::serialIncrement() const
{
    return serialIncrement_->text();
}

void ManufacturingPage::setSerialIncrement(const QString& text)
{
    serialIncrement_->setText(text);
}

ManufacturingTexts ManufacturingPage::texts() const
{
    ManufacturingTexts texts;
    for (std::size_t i = 0; i < manufacturingFieldCount; ++i)
        texts[static_cast<F>(i)] = fields_[i]->text().toStdString();
    return texts;
}

void ManufacturingPage::showTexts(const ManufacturingTexts& texts)
{
    for (std::size_t i = 0; i < manufacturingFieldCount; ++i)
        fields_[i]->setText(QString::fromStdString(texts[static_cast<F>(i)]));
}

void ManufacturingPage::readSettings()
{
    // A record of its own: the settings the main window read for the user stay as they are.
    BasicSettings settings;
    const int code = context_.state.connection.readSettings(settings);
    if (code == result::notConnected) {
        context_.prompter.error(QStringLiteral("Error: Device not connected."));
        return;
    }
    if (code != result::success) {
        context_.prompter.error(QStringLiteral("Error: Can't read device settings."));
        return;
    }
    // The boxes show what the logger returned, replacing any unsaved edits.
    showTexts(manufacturingTexts(settings));
    // Turns the logger's hour offset into a list index by adding gmtIndexOffset, clamped to
    // 0..2*gmtIndexOffset; saveSettings subtracts it again. An offset of -gmtIndexOffset maps to
    // index 0.
    context_.state.GMTOffsetSchedule = std::clamp(settings.gmtOffset + gmtIndexOffset, 0, 2 * gmtIndexOffset);
    // Tells the mile-tracking editor to show the new index.
    emit timeZoneRead();
}

void ManufacturingPage::resetDevice()
{
    // Only the three listed codes count as errors; success and any other code set the flag.
    switch (context_.state.connection.resetDevice()) {
    case result::notConnected:
        context_.prompter.error(QStringLiteral("Error: Device not connected."));
        return;
    case result::commandNotSent:
        context_.prompter.error(QStringLiteral("Error: Unable to write data to Device."));
        return;
    case result::replyNotReceived:
        context_.prompter.error(QStringLiteral("Error: Unable to read data from Device."));
        return;
    default:
        context_.state.operationSucceeded = true;
    }
}

void ManufacturingPage::saveSettings()
{
    MainState& state = context_.state;
    // Cleared here as well, so a direct click and a template step both end with a reliable flag.
    state.operationSucceeded = false;
    // Every box is checked before the logger is touched.
    const ManufacturingRecord record = manufacturingRecord(texts(), state.GMTOffsetSchedule - gmtIndexOffset);
    if (!record.settings) {
        context_.prompter.error(QString::fromStdString(record.error));
        return;
    }

    // Erase comes before write. If the record is invalid, the function returns before this point
    // and nothing on the logger changes.
    int code = state.connection.eraseSettingsBlock();
    if (code != result::success) {
        context_.prompter.error(code == result::notConnected
                                    ? QStringLiteral("Erase Settings Error: Device not connected.")
                                    : QStringLiteral("Erase Settings Error: Can't delete settings."));
        return;
    }
    code = state.connection.writeSettings(*record.settings);
    if (code != result::success) {
        context_.prompter.error(
            code == result::notConnected
                ? QStringLiteral("Write Basic Settings Error: Device not connected.")
                : QStringLiteral("Write Basic Settings Error: Can't write the settings."));
        return;
    }
    // The erase took the cars with it; a template that set the default car puts the list back.
    if (state.templateRunning && setCarCheck_->isChecked())
        writeCarList();
    // Inside a template run no success box is shown, so the run can go on without waiting for the
    // user.
    if (!state.templateRunning)
        context_.prompter.information(QStringLiteral("Success writing to the device !"));
    // Set only at the end, so every early return above leaves the flag false.
    state.operationSucceeded = true;
}

void ManufacturingPage::writeCarList()
{
    MainState& state = context_.state;
    // The list is ordered by carsInSaveOrder with the current car before it is written.
    const int code = state.connection.writeCars(carsInSaveOrder(state.cars, state.currentCar));
    if (code == result::notConnected)
        context_.prompter.error(QStringLiteral("Error: Device not connected."));
    else if (code != result::success)
        context_.prompter.error(QStringLiteral("There was an error saving the cars."));
}

void ManufacturingPage::initDevice()
{
    // Hands the format to maintenance_; this method does not set the success flag itself.
    maintenance_.formatLogger();
}

void ManufacturingPage::runTemplate()
{
    // The log file lives in the app data folder and is given the page's clock.
    TemplateLog log(GetAppDataFolder() / TemplateLog::fileName, clock_);
    TemplateRun run(*this);
    // templateRunning is passed by reference so the runner can mark the run; saveSettings reads
    // the flag to choose its behaviour.
    kilvar::runTemplate(templateSteps(), run, log, context_.state.templateRunning);
}

}  // namespace kilvar

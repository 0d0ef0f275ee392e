/*
 * Builds the car and time-zone panel and moves it between two states. At rest, the current-car
 * list and Add/Edit are live. When editing, the make, model, VIN, mileage and unit edits are
 * enabled and the panel grows to editHeight. addCar and editOrCancel enter the edit state; saveCar
 * checks the fields and then appends a car or rewrites the selected one in the shared MainState,
 * and backToRest or the cancel branch return to rest. The selection, the time zone and the privacy
 * box write straight into MainState, and refresh rebuilds the list from it with the list's signals
 * blocked.
 */
#include "device/ui/CarSettingsPanel.h"

#include "common/ui/ProgressWindow.h"
#include "common/ui/Prompter.h"
#include "common/ui/ReadableColour.h"
#include "common/ui/TimeZoneList.h"
#include "device/CarList.h"
#include "device/LoggerText.h"
#include "device/ui/MainState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <tuple>

namespace kilvar {

namespace {

// The Edit button's caption doubles as the panel's mode flag: editOrCancel compares it with
// cancelCaption to decide which way to go.
const QString cancelCaption = QStringLiteral("Cancel");
const QString editCaption = QStringLiteral("Edit");
// These colours serve both the row marks and the legend, so the two always match.
const QColor requiredColour(0xc0, 0x00, 0x00);
const QColor recommendedColour(0x00, 0x50, 0xc0);

// Makes and models are kept in capitals, whatever is typed or pasted.
class UpperCaseValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // Accepts every input after upper-casing it in place, so the edit never refuses a keystroke;
    // for example "ford" becomes "FORD".
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};

// The marks keep their colours where those read on the panel, and lighten in a dark one.
QString colourName(const QColor& colour, const QWidget* widget)
{
    return readableColour(colour, widget->palette(), QPalette::Window).name();
}

QString marked(const QString& caption, const QColor& colour, const QWidget* widget)
{
    // The row label treats the span as rich text, so only the asterisk takes the colour.
    return caption + QStringLiteral(" <span style=\"color:%1\">*</span>").arg(colourName(colour, widget));
}

QLineEdit* lineEdit(const char* name, int maxLength, QWidget* parent)
{
    // The maximum length applies to typed and pasted text alike.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMaxLength(maxLength);
    return edit;
}

QString text(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

}  // namespace

CarSettingsPanel::CarSettingsPanel(MainState& state, Prompter& prompter, ProgressWindow& progress, QWidget* parent)
    : QWidget(parent), state_(state), prompter_(prompter), progress_(progress)
{
    setObjectName(QStringLiteral("CarSettingsEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    auto* choices = new QGridLayout;
    choices->setHorizontalSpacing(6);
    choices->setVerticalSpacing(4);
    currentCar_ = new QComboBox(this);
    currentCar_->setObjectName(QStringLiteral("CurrentCar"));
    currentCar_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    choices->addWidget(new QLabel(QStringLiteral("Current Car:"), this), 0, 0);
    choices->addWidget(currentCar_, 0, 1);
    // The list is set to the state's saved zone before its signal is connected, so this first
    // setting does not write back into the state.
    timeZone_ = new TimeZoneList(TimeZoneList::Wording::Grid, this);
    timeZone_->setObjectName(QStringLiteral("GMTOffsetGrid"));
    timeZone_->setCurrentIndex(state_.GMTOffsetGrid);
    // The panel watches the list's focus events in eventFilter.
    timeZone_->installEventFilter(this);
    // The zone's long name has the panel's whole width under its caption.
    choices->addWidget(new QLabel(QStringLiteral("Time Zone:"), this), 1, 0, 1, 2);
    choices->addWidget(timeZone_, 2, 0, 1, 2);
    choices->setColumnStretch(1, 1);
    layout->addLayout(choices);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    addButton_ = new QPushButton(QStringLiteral("Add"), this);
    addButton_->setObjectName(QStringLiteral("AddButton"));
    editButton_ = new QPushButton(editCaption, this);
    editButton_->setObjectName(QStringLiteral("EditButton"));
    editButton_->setToolTip(QStringLiteral("Press to modify the values"));
    // Edit and Save stay disabled until a car is shown or an add begins.
    editButton_->setEnabled(false);
    saveButton_ = new QPushButton(QStringLiteral("Save"), this);
    saveButton_->setObjectName(QStringLiteral("SaveButton"));
    saveButton_->setEnabled(false);
    for (QPushButton* button : {addButton_, editButton_, saveButton_})
        buttons->addWidget(button);
    layout->addLayout(buttons);

    noPersonal_ = new QCheckBox(QStringLiteral("Don't log personal miles"), this);
    noPersonal_->setObjectName(QStringLiteral("cxCheckBoxNoPersonal"));
    layout->addWidget(noPersonal_);

    editSection_ = new QWidget(this);
    buildEditSection(editSection_);
    // The edit fields stay hidden at rest and appear only when setPanelHeight receives editHeight.
    editSection_->setVisible(false);
    layout->addWidget(editSection_);
    layout->addStretch(1);

    // activated fires only on a user choice, so only a pick marks the settings modified;
    // currentIndexChanged also follows programmatic changes and only records the index.
    connect(currentCar_, &QComboBox::activated, this, &CarSettingsPanel::chooseCar);
    connect(currentCar_, &QComboBox::currentIndexChanged, this,
            [this](int index) { state_.currentCar = index; });
    connect(timeZone_, &QComboBox::currentIndexChanged, this,
            [this](int index) { state_.GMTOffsetGrid = index; });
    // clicked is not emitted by setChecked, so showOptions can set the box without marking the
    // settings modified.
    connect(noPersonal_, &QCheckBox::clicked, this, [this](bool checked) {
        state_.noPersonal = checked;
        state_.settingsModified = true;
    });
    connect(addButton_, &QPushButton::clicked, this, progress_.whenIdle([this] { addCar(); }));
    connect(editButton_, &QPushButton::clicked, this, progress_.whenIdle([this] { editOrCancel(); }));
    connect(saveButton_, &QPushButton::clicked, this, progress_.whenIdle([this] { saveCar(); }));
}

void CarSettingsPanel::buildEditSection(QWidget* section)
{
    auto* form = new QFormLayout(section);
    form->setContentsMargins(0, 4, 0, 0);
    form->setHorizontalSpacing(6);
    form->setVerticalSpacing(4);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    makeEdit_ = lineEdit("CarMakeEdit", static_cast<int>(makeEditLength), section);
    makeEdit_->setValidator(new UpperCaseValidator(makeEdit_));
    modelEdit_ = lineEdit("CarModelEdit", static_cast<int>(modelEditLength), section);
    modelEdit_->setValidator(new UpperCaseValidator(modelEdit_));
    vinEdit_ = lineEdit("VinNoEdit", static_cast<int>(vinEditLength), section);
    mileageEdit_ = lineEdit("MileageEdit", static_cast<int>(mileageEditDigits), section);
    // Only digits are allowed, up to seven, or an empty text, so saveCar's toUInt sees digits
    // only; an empty field is left to checkCarFields.
    mileageEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), mileageEdit_));
    unitList_ = new QComboBox(section);
    unitList_->setObjectName(QStringLiteral("ComboBoxMilesKm"));
    // Index 1 (Km) is stored as useMiles 1 and index 0 (Miles) as 0, and showCar maps them back
    // the same way.
    unitList_->addItems({QStringLiteral("Miles"), QStringLiteral("Km")});

    auto* mileageRow = new QHBoxLayout;
    mileageRow->setSpacing(6);
    mileageRow->addWidget(mileageEdit_, 1);
    mileageRow->addWidget(unitList_);
    form->addRow(marked(QStringLiteral("Car Make"), requiredColour, section), makeEdit_);
    form->addRow(marked(QStringLiteral("Car Model"), requiredColour, section), modelEdit_);
    form->addRow(marked(QStringLiteral("Vin Number"), recommendedColour, section), vinEdit_);
    form->addRow(marked(QStringLiteral("Mileage"), requiredColour, section), mileageRow);

    auto* legend = new QHBoxLayout;
    legend->setSpacing(12);
    legend->addWidget(new QLabel(QStringLiteral("<span style=\"color:%1\">* required  </span>")
                                     .arg(colourName(requiredColour, section)),
                                 section));
    legend->addWidget(new QLabel(QStringLiteral("<span style=\"color:%1\">* recomended</span>")
                                     .arg(colourName(recommendedColour, section)),
                                 section));
    legend->addStretch(1);
    form->addRow(legend);
    // The edits start disabled; addCar and editOrCancel enable them.
    setEditsEnabled(false);

    // "_" separates the fields of a car row in the device profile: each one typed is taken out.
    connect(makeEdit_, &QLineEdit::textChanged, this, [this](const QString& make) {
        // Only the last underscore is removed, but setText raises textChanged again with the new
        // text, so every underscore goes in turn, e.g. "A_B_C" to "A_BC" to "ABC".
        const qsizetype underscore = make.lastIndexOf(QLatin1Char('_'));
        if (underscore >= 0)
            makeEdit_->setText(QString(make).remove(underscore, 1));
    });
    connect(unitList_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An emptied list reports index -1, and the unit then falls back to Miles.
        if (index < 0)
            unitList_->setCurrentIndex(0);
    });
}

void CarSettingsPanel::setEditsEnabled(bool enabled)
{
    for (QWidget* edit : {static_cast<QWidget*>(makeEdit_), static_cast<QWidget*>(modelEdit_),
                          static_cast<QWidget*>(vinEdit_), static_cast<QWidget*>(mileageEdit_),
                          static_cast<QWidget*>(unitList_)})
        edit->setEnabled(enabled);
}

void CarSettingsPanel::clearEdits()
{
    for (QLineEdit* edit : {makeEdit_, modelEdit_, vinEdit_, mileageEdit_})
        edit->clear();
    unitList_->setCurrentIndex(0);
}

void CarSettingsPanel::setPanelHeight(int height)
{
    panelHeight_ = height;
    // Visibility follows the height: only editHeight shows the section, and isEditing reads the
    // same value.
    editSection_->setVisible(height == editHeight);
    emit panelHeightChanged(height);
}

void CarSettingsPanel::showCar(int index)
{
    // An index outside the car list leaves the edits as they were.
    if (index >= 0 && static_cast<std::size_t>(index) < state_.cars.size()) {
        clearEdits();
        const Car& car = state_.cars[static_cast<std::size_t>(index)];
        makeEdit_->setText(text(car.make));
        modelEdit_->setText(text(car.model));
        vinEdit_->setText(text(car.VIN));
        mileageEdit_->setText(QString::number(car.millage));
        unitList_->setCurrentIndex(car.useMiles == 1 ? 1 : 0);
    }
    // An index at or past the entry count clears the selection, e.g. index 3 with three entries
    // sets -1.
    currentCar_->setCurrentIndex(index < currentCar_->count() ? index : -1);
}

void CarSettingsPanel::chooseCar()
{
    showCar(currentCar_->currentIndex());
    // The configuration is marked modified even when the same car is picked again.
    state_.settingsModified = true;
}

void CarSettingsPanel::enterCar(const QString& make, const QString& model, const QString& vin,
                                const QString& mileage)
{
    makeEdit_->setText(make);
    modelEdit_->setText(model);
    vinEdit_->setText(vin);
    mileageEdit_->setText(mileage);
}

void CarSettingsPanel::addCar()
{
    // A refusal text from checkCarAdd on the current cars stops the add before any edit changes.
    if (const std::optional<std::string> refusal = checkCarAdd(state_.cars)) {
        prompter_.error(text(*refusal));
        return;
    }
    // The selection is kept so that Cancel can restore it, since the list is cleared to -1 below.
    selectionBeforeAdd_ = currentCar_->currentIndex();
    setEditsEnabled(true);
    clearEdits();
    currentCar_->setCurrentIndex(-1);
    editButton_->setText(cancelCaption);
    editButton_->setEnabled(true);
    addButton_->setEnabled(false);
    saveButton_->setEnabled(true);
    setPanelHeight(editHeight);
    // carAddMode makes saveCar append rather than rewrite the selected car, and makes Cancel
    // restore selectionBeforeAdd_.
    state_.carAddMode = true;
    makeEdit_->setFocus();
}

void CarSettingsPanel::editOrCancel()
{
    // Any caption other than cancelCaption means the panel is at rest, so this branch starts
    // editing the selected car.
    if (editButton_->text() != cancelCaption) {
        addButton_->setEnabled(false);
        editButton_->setText(cancelCaption);
        showCar(currentCar_->currentIndex());
        setEditsEnabled(true);
        saveButton_->setEnabled(true);
        state_.carAddMode = false;
        setPanelHeight(editHeight);
        // Starting an edit copies the grid's time zone to the report's, as the focus filter also
        // does.
        state_.GMTOffsetReport = state_.GMTOffsetGrid;
        return;
    }
    // Cancelling an add shows the car that was selected before it.
    if (state_.carAddMode && currentCar_->count() > 0)
        currentCar_->setCurrentIndex(std::max(selectionBeforeAdd_, 0));
    addButton_->setEnabled(true);
    setEditsEnabled(false);
    editButton_->setText(editCaption);
    setPanelHeight(restHeight);
    // With no cars, Edit has nothing to act on and stays disabled.
    if (currentCar_->count() == 0) {
        editButton_->setEnabled(false);
        clearEdits();
    } else {
        showCar(currentCar_->currentIndex());
    }
    saveButton_->setEnabled(false);
    state_.carAddMode = false;
}

void CarSettingsPanel::saveCar()
{
    // The trimmed texts feed both the checks and the stored values, so surrounding blanks never
    // reach the car list.
    const QString make = makeEdit_->text().trimmed();
    const QString model = modelEdit_->text().trimmed();
    const QString mileage = mileageEdit_->text().trimmed();
    if (const std::optional<CarFieldProblem> problem =
            checkCarFields(make.toStdString(), model.toStdString(), mileage.toStdString())) {
        prompter_.error(text(problem->message));
        // Focus goes to the failing field's edit; any field other than Make or Model means
        // mileage.
        const CarField field = problem->field;
        (field == CarField::Make    ? makeEdit_
         : field == CarField::Model ? modelEdit_
                                    : mileageEdit_)
            ->setFocus();
        return;
    }
    // What the logger would store as "?" or as something never typed is refused here, before the
    // car is taken into the list.
    const QString vin = vinEdit_->text().trimmed();
    // The VIN is checked here even though checkCarFields does not receive it; the first field with
    // a problem stops the save.
    for (const auto& [edit, field, value] :
         {std::tuple{makeEdit_, "Car Make", make}, std::tuple{modelEdit_, "Car Model", model},
          std::tuple{vinEdit_, "Vin Number", vin}}) {
        if (const std::optional<std::string> problem = loggerTextProblem(field, value.toStdString())) {
            prompter_.error(text(*problem + ". Please remove it or use another character."));
            edit->setFocus();
            return;
        }
    }
    // A text from makeCutText is shown as information only, and the save goes on.
    if (const std::optional<std::string> cut = makeCutText(make.toStdString()))
        prompter_.information(text(*cut + "."));

    const std::uint8_t useMiles = unitList_->currentIndex() == 1 ? 1 : 0;
    if (state_.carAddMode) {
        // The entry is numbered from the count before adding, e.g. a fourth car shows as "4.
        // FORD"; refresh later rebuilds the entries from carEntryText.
        currentCar_->addItem(QString::number(currentCar_->count() + 1) + QStringLiteral(". ") + make);
        currentCar_->setCurrentIndex(currentCar_->count() - 1);
        // The combo entries and the state's car list grow together, so their indices stay aligned.
        state_.cars.push_back(Car{nextCarId(state_.cars), make.toStdString(), model.toStdString(),
                                  vin.toStdString(), mileage.toUInt(), useMiles});
    } else if (const int selected = currentCar_->currentIndex();
               selected >= 0 && static_cast<std::size_t>(selected) < state_.cars.size()) {
        Car& car = state_.cars[static_cast<std::size_t>(selected)];
        car.make = make.toStdString();
        car.model = model.toStdString();
        car.millage = mileage.toUInt();
        car.VIN = vin.toStdString();
        car.useMiles = useMiles;
        currentCar_->setItemText(selected, text(carEntryText(car)));
    }
    backToRest();
    // During a template run, the save counts as the step's success instead of marking the settings
    // unsaved.
    if (state_.templateRunning)
        state_.operationSucceeded = true;
    else
        state_.settingsModified = true;
    emit carSaved();
}

void CarSettingsPanel::backToRest()
{
    editButton_->setText(editCaption);
    addButton_->setEnabled(true);
    setEditsEnabled(false);
    editButton_->setEnabled(true);
    saveButton_->setEnabled(false);
    setPanelHeight(restHeight);
    state_.carAddMode = false;
}

void CarSettingsPanel::refresh()
{
    // With signals blocked, clearing and refilling the list do not overwrite state_.currentCar;
    // the final index is copied back once at the end.
    const QSignalBlocker blocker(currentCar_);
    currentCar_->clear();
    for (const Car& car : state_.cars)
        currentCar_->addItem(text(carEntryText(car)));
    // A read abandons any add or edit in progress.
    if (state_.carAddMode || isEditing())
        backToRest();
    if (state_.cars.empty()) {
        clearEdits();
        editButton_->setEnabled(false);
    } else {
        // The saved selection is clamped into the list, e.g. currentCar 5 with three cars shows
        // car 2.
        showCar(std::clamp(state_.currentCar, 0, static_cast<int>(state_.cars.size()) - 1));
        editButton_->setText(editCaption);
        editButton_->setEnabled(true);
    }
    state_.currentCar = currentCar_->currentIndex();
    showOptions();
}

void CarSettingsPanel::showOptions()
{
    timeZone_->setCurrentIndex(state_.GMTOffsetGrid);
    noPersonal_->setChecked(state_.noPersonal);
}

bool CarSettingsPanel::eventFilter(QObject* watched, QEvent* event)
{
    // The report's time zone follows the car panel's whenever the list gains or loses the focus.
    if (watched == timeZone_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        state_.GMTOffsetReport = state_.GMTOffsetGrid;
    // The event is passed on, so the list still gets its focus changes.
    return QWidget::eventFilter(watched, event);
}

}  // namespace kilvar

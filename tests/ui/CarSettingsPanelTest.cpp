/*
 * Drives the car settings panel through its named child widgets and checks what each action leaves
 * in the shared state, in the scripted prompter's messages and in the panel's signals. The fixture
 * shows a panel built over the fixture's state, prompter and progress. It connects the panel's
 * carSaved signal to an odometer grid that writes rows into state.reportCarEndMiles, so a save
 * also refreshes those rows. Each test loads a car list with readCars, then adds, edits, cancels
 * or saves by clicks or direct calls. The panel stands 142 high at rest and 272 while a car is
 * added or edited.
 */
#include "device/ui/CarSettingsPanel.h"
#include "common/ui/TimeZoneList.h"
#include "device/ui/MainState.h"
#include "reports/ui/OdometerGrid.h"
#include "tests/ui/UiFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace kilvar::test {
namespace {

using Kind = ScriptedPrompter::Kind;

class CarSettingsPanelTest : public UiFixture {
protected:
    void SetUp() override
    {
        UiFixture::SetUp();
        // Shown so that its fields can take focus, which the failed-save tests check through
        // focusWidget.
        panel.show();
    }

    // The cars as a read leaves them.
    void readCars(std::vector<Car> cars)
    {
        state.cars = std::move(cars);
        // The first car is selected, or none (-1) for an empty list; refresh then carries the list
        // into the widgets.
        state.currentCar = state.cars.empty() ? -1 : 0;
        panel.refresh();
    }

    template <typename Widget> Widget* child(const char* name)
    {
        auto* widget = panel.findChild<Widget*>(QString::fromLatin1(name));
        // A missing widget fails the test with its object name rather than silently.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QLineEdit* edit(const char* name) { return child<QLineEdit>(name); }
    QComboBox* currentCar() { return child<QComboBox>("CurrentCar"); }
    QPushButton* button(const char* name) { return child<QPushButton>(name); }

    void type(const char* name, const QString& text)
    {
        // Typed key by key so that the field's input rules (upper case, dropped characters, length
        // caps) act as they would for a user; setText in the refusal test bypasses them to place
        // characters those rules would keep out.
        edit(name)->clear();
        QTest::keyClicks(edit(name), text);
    }

    void fillNewCar(const QString& make, const QString& model, const QString& mileage)
    {
        type("CarMakeEdit", make);
        type("CarModelEdit", model);
        type("MileageEdit", mileage);
    }

    QStringList entries()
    {
        QStringList texts;
        for (int i = 0; i < currentCar()->count(); ++i)
            texts << currentCar()->itemText(i);
        return texts;
    }

    // Built before the panel from state.reportCarEndMiles, the same rows the tests later read back
    // after a save.
    OdometerGrid grid{state.reportCarEndMiles};
    // Declared before gridFollowsSaves because members are built in declaration order and that
    // connection needs the panel to exist.
    CarSettingsPanel panel{state, prompter, progress};
    // As the main window composes them: a saved car's list goes to the odometer grid.
    const QMetaObject::Connection gridFollowsSaves =
        QObject::connect(&panel, &CarSettingsPanel::carSaved, [this] { grid.writeOdometerGridRows(state.cars); });
};

TEST_F(CarSettingsPanelTest, StartsAtRestWithEditAndSaveDisabled)
{
    // At rest only Add is enabled. Index 4 of the time zone list is the "(GMT -8:00) Pacific Time"
    // entry, checked in the last test.
    EXPECT_EQ(panel.panelHeight(), 142);
    EXPECT_TRUE(button("AddButton")->isEnabled());
    EXPECT_FALSE(button("EditButton")->isEnabled());
    EXPECT_EQ(button("EditButton")->toolTip(), QStringLiteral("Press to modify the values"));
    EXPECT_FALSE(button("SaveButton")->isEnabled());
    EXPECT_FALSE(edit("CarMakeEdit")->isEnabled());
    EXPECT_EQ(child<QComboBox>("ComboBoxMilesKm")->currentText(), QStringLiteral("Miles"));
    EXPECT_EQ(child<QComboBox>("GMTOffsetGrid")->currentIndex(), 4);
    EXPECT_EQ(child<QCheckBox>("cxCheckBoxNoPersonal")->text(), QStringLiteral("Don't log personal miles"));
}

TEST_F(CarSettingsPanelTest, AddingToIdsOneAndThreeGivesFourWithEntryThree)
{
    // Ids 1 and 3 leave a gap: the new car gets id 4, one above 3, while its combo entry is
    // numbered by list position (3) and its grid row by id ("4. SAAB").
    readCars({Car{1, "FORD", "FOCUS", "", 100, 0}, Car{3, "VOLVO", "V70", "", 200, 1}});
    QSignalSpy heights(&panel, &CarSettingsPanel::panelHeightChanged);
    QSignalSpy saved(&panel, &CarSettingsPanel::carSaved);

    // Add empties the fields, turns Edit into Cancel, disables Add and grows the panel to 272.
    QTest::mouseClick(button("AddButton"), Qt::LeftButton);
    EXPECT_EQ(panel.panelHeight(), 272);
    EXPECT_TRUE(state.carAddMode);
    EXPECT_EQ(button("EditButton")->text(), QStringLiteral("Cancel"));
    EXPECT_FALSE(button("AddButton")->isEnabled());
    EXPECT_EQ(currentCar()->currentText(), QString());
    EXPECT_EQ(edit("CarMakeEdit")->text(), QString());

    // Typing uppercases make and model and drops the non-digit from "77x7", giving 777; the VIN is
    // stored without its blanks, and unit index 1 is stored as 1 and shown as "Km" in the grid.
    fillNewCar(QStringLiteral("saab"), QStringLiteral("9-3 aero"), QStringLiteral("77x7"));
    type("VinNoEdit", QStringLiteral(" YS3FD49Y "));
    child<QComboBox>("ComboBoxMilesKm")->setCurrentIndex(1);
    QTest::mouseClick(button("SaveButton"), Qt::LeftButton);

    // An empty prompter means the save raised no message of any kind.
    EXPECT_TRUE(prompter.calls().empty()) << prompter.texts().join('|').toStdString();
    ASSERT_EQ(state.cars.size(), 3u);
    EXPECT_EQ(state.cars[2], (Car{4, "SAAB", "9-3 AERO", "YS3FD49Y", 777, 1}));
    EXPECT_EQ(entries(), (QStringList{"1. FORD", "3. VOLVO", "3. SAAB"}))
        << "the entry counts the list, not ids";
    EXPECT_EQ(currentCar()->currentIndex(), 2);
    EXPECT_EQ(state.currentCar, 2);
    EXPECT_EQ(state.reportCarEndMiles[2].car, "4. SAAB");
    EXPECT_EQ(state.reportCarEndMiles[2].unit, "Km");
    EXPECT_EQ(panel.panelHeight(), 142);
    EXPECT_FALSE(state.carAddMode);
    EXPECT_TRUE(state.settingsModified);
    EXPECT_EQ(saved.count(), 1);
    // Two height changes: 142 to 272 on Add, and back to 142 on the save.
    EXPECT_EQ(heights.count(), 2);
}

TEST_F(CarSettingsPanelTest, TheFirstCarOfAnEmptyListIsNumberOne)
{
    // With no cars there is no id to count from, so the first car gets id 1, and Edit becomes
    // enabled once a car exists.
    readCars({});
    panel.addCar();
    fillNewCar(QStringLiteral("FORD"), QStringLiteral("FOCUS"), QStringLiteral("12"));
    panel.saveCar();
    ASSERT_EQ(state.cars.size(), 1u);
    EXPECT_EQ(state.cars[0].id, 1);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("1. FORD")});
    EXPECT_TRUE(button("EditButton")->isEnabled());
}

TEST_F(CarSettingsPanelTest, TypedFieldsKeepTheirRules)
{
    panel.addCar();
    // The make drops the underscore and stops at 21 upper-case characters; the model stops at 20;
    // the VIN keeps its case and stops at 17. Mileage keeps digits only, up to 7: "12a3456789"
    // loses the "a" and becomes "1234567".
    type("CarMakeEdit", QStringLiteral("A_B"));
    EXPECT_EQ(edit("CarMakeEdit")->text(), QStringLiteral("AB"));
    type("CarMakeEdit", QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(edit("CarMakeEdit")->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"))
        << "21 characters, upper case";
    type("CarModelEdit", QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(edit("CarModelEdit")->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
    type("VinNoEdit", QStringLiteral("1fafp34n65w1234567"));
    EXPECT_EQ(edit("VinNoEdit")->text(), QStringLiteral("1fafp34n65w123456"));
    type("MileageEdit", QStringLiteral("12a3456789"));
    EXPECT_EQ(edit("MileageEdit")->text(), QStringLiteral("1234567"));
}

TEST_F(CarSettingsPanelTest, AnEmptyFieldStopsTheSaveWithItsMessage)
{
    readCars({Car{1, "FORD", "FOCUS", "", 100, 0}});
    // Blank-only make or model counts as empty. A refused save shows one error, adds no car, stays
    // in add mode at 272 and focuses the field at fault.
    const struct {
        const char* make;
        const char* model;
        const char* mileage;
        const char* message;
        const char* focused;
    } cases[] = {
        {"   ", "FOCUS", "1", "Make must have a value", "CarMakeEdit"},
        {"FORD", "  ", "1", "Model must have a value", "CarModelEdit"},
        {"FORD", "FOCUS", "", "Mileage must have a value", "MileageEdit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Cleared for each case so that only that case's messages are compared.
        prompter.clear();
        panel.addCar();
        fillNewCar(QString::fromLatin1(c.make), QString::fromLatin1(c.model), QString::fromLatin1(c.mileage));
        panel.saveCar();
        EXPECT_EQ(prompter.texts(Kind::Error), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(state.cars.size(), 1u);
        EXPECT_TRUE(state.carAddMode);
        EXPECT_EQ(panel.panelHeight(), 272);
        EXPECT_EQ(panel.focusWidget(), edit(c.focused));
        // Cancels the add so that the next case starts again from Add.
        panel.editOrCancel();
    }
}

// The logger keeps Windows-1252 bytes: a character it cannot hold is refused rather than stored as
// "?", and a make longer than its 20 stored characters is said to be cut.
TEST_F(CarSettingsPanelTest, TextTheLoggerCannotStoreIsRefused)
{
    readCars({Car{1, "FORD", "FOCUS", "", 100, 0}});
    const struct {
        const char* field;
        QString text;
        QString message;
    } cases[] = {
        {"CarMakeEdit", QStringLiteral("ŁADA丰"),
         QStringLiteral("Car Make holds \"Ł\" (U+0141), a character the logger cannot store. Please remove "
                        "it or use another character.")},
        {"CarModelEdit", QStringLiteral("NIVA\u2009X"),
         QStringLiteral("Car Model holds \"\u2009\" (U+2009), a character the logger cannot store. Please "
                        "remove it or use another character.")},
        {"VinNoEdit", QStringLiteral("VIN\u0007"),
         QStringLiteral("Vin Number holds a control character (U+0007), which the logger cannot store. "
                        "Please remove it or use another character.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        prompter.clear();
        panel.addCar();
        fillNewCar(QStringLiteral("LADA"), QStringLiteral("NIVA"), QStringLiteral("5"));
        // setText places characters the typing rules might drop, so the check is made by the save
        // itself.
        edit(c.field)->setText(c.text);
        panel.saveCar();
        EXPECT_EQ(prompter.texts(Kind::Error), QStringList{c.message});
        EXPECT_EQ(state.cars.size(), 1u);
        EXPECT_EQ(panel.focusWidget(), edit(c.field));
        panel.editOrCancel();
    }

    // A 21-character make is saved with a notice that the logger keeps 20 characters, and the
    // state still holds all 21.
    prompter.clear();
    panel.addCar();
    fillNewCar(QStringLiteral("ABCDEFGHIJKLMNOPQRSTU"), QStringLiteral("NIVA"), QStringLiteral("5"));
    panel.saveCar();
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral(
                  "Make has 21 characters; the logger keeps the first 20: ABCDEFGHIJKLMNOPQRST.")});
    ASSERT_EQ(state.cars.size(), 2u);
    EXPECT_EQ(state.cars[1].make, "ABCDEFGHIJKLMNOPQRSTU");
}

TEST_F(CarSettingsPanelTest, EditingChangesTheSelectedCarAndEmptiesTheEndReadings)
{
    readCars({Car{1, "FORD", "FOCUS", "", 100, 0}, Car{2, "VOLVO", "V70", "VIN2", 200, 0}});
    grid.writeOdometerGridRows(state.cars);
    state.reportCarEndMiles[0].endMiles = "5000";
    state.GMTOffsetGrid = 9;
    currentCar()->setCurrentIndex(1);

    // Edit copies the car panel's time zone (9) into the report's and loads the selected car's
    // fields without entering add mode.
    QTest::mouseClick(button("EditButton"), Qt::LeftButton);
    EXPECT_EQ(panel.panelHeight(), 272);
    EXPECT_FALSE(state.carAddMode);
    EXPECT_EQ(state.GMTOffsetReport, 9) << "the report's time zone follows the car panel's";
    EXPECT_EQ(edit("CarMakeEdit")->text(), QStringLiteral("VOLVO"));
    type("CarMakeEdit", QStringLiteral("SAAB"));
    child<QComboBox>("ComboBoxMilesKm")->setCurrentIndex(1);
    panel.saveCar();

    // The edited car keeps its id, mileage and VIN. Every row's end reading is emptied, even the
    // unedited first car's, and the grid keeps its 15-row minimum with two cars.
    EXPECT_EQ(state.cars[1], (Car{2, "SAAB", "V70", "VIN2", 200, 1}));
    EXPECT_EQ(entries(), (QStringList{"1. FORD", "2. SAAB"}));
    EXPECT_EQ(currentCar()->currentIndex(), 1);
    EXPECT_EQ(state.reportCarEndMiles[0].endMiles, "");
    EXPECT_EQ(state.reportCarEndMiles[1].car, "2. SAAB");
    EXPECT_EQ(state.reportCarEndMiles[1].unit, "Km");
    EXPECT_EQ(state.reportCarEndMiles.size(), 15u);
}

TEST_F(CarSettingsPanelTest, CancelShowsTheCarBeforeOrEmptiesTheFields)
{
    readCars({Car{1, "FORD", "FOCUS", "", 100, 0}, Car{2, "VOLVO", "V70", "", 200, 0}});
    currentCar()->setCurrentIndex(1);
    panel.addCar();
    type("CarMakeEdit", QStringLiteral("NEW"));
    // Cancelling an add shows the car selected before it again (VOLVO at index 1) and returns the
    // panel to rest.
    panel.editOrCancel();
    EXPECT_EQ(currentCar()->currentIndex(), 1);
    EXPECT_EQ(edit("CarMakeEdit")->text(), QStringLiteral("VOLVO"));
    EXPECT_EQ(state.cars.size(), 2u);
    EXPECT_FALSE(state.carAddMode);
    EXPECT_EQ(panel.panelHeight(), 142);
    EXPECT_TRUE(button("EditButton")->isEnabled());

    // With no cars, cancelling leaves the fields empty, and Edit and Save disabled.
    readCars({});
    panel.addCar();
    type("CarMakeEdit", QStringLiteral("NEW"));
    panel.editOrCancel();
    EXPECT_FALSE(button("EditButton")->isEnabled());
    EXPECT_EQ(edit("CarMakeEdit")->text(), QString());
    EXPECT_FALSE(button("SaveButton")->isEnabled());
}

TEST_F(CarSettingsPanelTest, AddRefusesWhatTheLoggerCannotHold)
{
    // Two limits stop an add before it starts: at most 128 cars, and ids that fit in one byte.
    // Each refusal shows one error and leaves the panel at rest.
    std::vector<Car> full;
    for (int i = 1; i <= 128; ++i)
        full.push_back(Car{static_cast<std::uint8_t>(i), "FORD", "FOCUS", "", 1, 0});
    readCars(full);
    panel.addCar();
    EXPECT_EQ(
        prompter.texts(Kind::Error),
        QStringList{QStringLiteral(
            "The logger holds at most 128 cars. Please edit one of the cars instead of adding another.")});
    EXPECT_FALSE(state.carAddMode);
    EXPECT_EQ(panel.panelHeight(), 142);

    prompter.clear();
    // A single car with id 255 is enough: the next id would be 256.
    readCars({Car{255, "FORD", "FOCUS", "", 1, 0}});
    panel.addCar();
    EXPECT_EQ(
        prompter.texts(Kind::Error),
        QStringList{QStringLiteral("A new car would get number 256, but car numbers on the logger end at "
                                   "255. Please edit one of the cars instead of adding another.")});
    EXPECT_FALSE(state.carAddMode);
}

TEST_F(CarSettingsPanelTest, ChoicesMarkTheSettingsModified)
{
    readCars({Car{1, "FORD", "FOCUS", "", 100, 0}, Car{2, "VOLVO", "V70", "", 200, 1}});
    state.settingsModified = false;
    currentCar()->setCurrentIndex(1);
    // Choosing a car loads it into the fields; its unit 1 shows as "Km", and the choice marks the
    // settings modified.
    panel.chooseCar();
    EXPECT_EQ(edit("CarMakeEdit")->text(), QStringLiteral("VOLVO"));
    EXPECT_EQ(child<QComboBox>("ComboBoxMilesKm")->currentText(), QStringLiteral("Km"));
    EXPECT_TRUE(state.settingsModified);

    state.settingsModified = false;
    // Clicking the checkbox sets state.noPersonal and also marks the settings modified.
    QTest::mouseClick(child<QCheckBox>("cxCheckBoxNoPersonal"), Qt::LeftButton);
    EXPECT_TRUE(state.noPersonal);
    EXPECT_TRUE(state.settingsModified);
}

TEST_F(CarSettingsPanelTest, TheTemplateRunSavesCarsWithoutMarkingSettings)
{
    // While a template runs, a save reports success through operationSucceeded instead of marking
    // the settings modified.
    state.templateRunning = true;
    panel.addCar();
    fillNewCar(QStringLiteral("FORD"), QStringLiteral("FOCUS"), QStringLiteral("1"));
    panel.saveCar();
    EXPECT_TRUE(state.operationSucceeded);
    EXPECT_FALSE(state.settingsModified);
}

TEST_F(CarSettingsPanelTest, TheOdometerGridGrowsBeyondFifteenCars)
{
    std::vector<Car> cars;
    for (int i = 1; i <= 16; ++i)
        cars.push_back(Car{static_cast<std::uint8_t>(i), "CAR" + std::to_string(i), "M", "", 1, 0});
    // With 16 cars the grid grows to 16 rows, each labelled "id. make", and unit 0 shows as
    // "Mile". An empty list still leaves 15 blank rows.
    grid.writeOdometerGridRows(cars);
    ASSERT_EQ(grid.model()->rowCount(), 16);
    EXPECT_EQ(grid.model()->index(15, OdometerGrid::CarId).data().toString(), QStringLiteral("16. CAR16"));
    EXPECT_EQ(grid.model()->index(15, OdometerGrid::Type).data().toString(), QStringLiteral("Mile"));
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ODM *"));

    grid.writeOdometerGridRows({});
    EXPECT_EQ(grid.model()->rowCount(), 15);
    EXPECT_EQ(grid.model()->index(0, OdometerGrid::CarId).data().toString(), QString());
}

TEST_F(CarSettingsPanelTest, TimeZoneListsWordTheirEntries)
{
    // The schedule and grid wordings each have 26 entries, the last one empty. The grid wording
    // pads with blanks and words some entries more fully, as at index 12.
    const QStringList schedule = TimeZoneList::entryTexts(TimeZoneList::Wording::Schedule);
    const QStringList grid = TimeZoneList::entryTexts(TimeZoneList::Wording::Grid);
    ASSERT_EQ(schedule.size(), 26);
    ASSERT_EQ(grid.size(), 26);
    EXPECT_EQ(schedule[0], QStringLiteral("(GMT -12:00) Eniwetok, Kwajalein "));
    EXPECT_EQ(schedule[4], QStringLiteral("(GMT -8:00) Pacific Time (US , Canada) "));
    EXPECT_EQ(grid[4], QStringLiteral(" (GMT -8:00) Pacific Time (US , Canada) "));
    EXPECT_EQ(schedule[12], QStringLiteral("(GMT) Western Europe Time, London, Lisbon"));
    EXPECT_EQ(grid[12], QStringLiteral(" (GMT) Western Europe Time, London, Lisbon, Casablanca "));
    EXPECT_EQ(grid[13], QStringLiteral(" (GMT +1:00 hour) Brussels, Copenhagen, Madrid, Paris "));
    EXPECT_EQ(schedule[24], QStringLiteral("(GMT +12:00) Auckland, Wellington, Fiji"));
    EXPECT_EQ(schedule[25], QString());
    EXPECT_EQ(grid[25], QString());
}

}  // namespace
}  // namespace kilvar::test

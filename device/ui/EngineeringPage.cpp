/*
 * Builds the engineering page and runs its direct logger actions against the shared connection in
 * context_.state. The page is a grid of buttons, with Start and Stop block fields that feed erase
 * and dump, a log file field with its dialogs, and a list that mirrors the activity list. Each
 * button handler is wrapped by the progress window's whenIdle. Results are appended to
 * context_.activity, and the view follows that list through its lineAppended and cleared signals
 * rather than being written directly. writeTestDefaults chains several of the other actions in a
 * fixed order.
 */
#include "device/ui/EngineeringPage.h"

#include "common/ui/ProgressWindow.h"
#include "common/ui/Prompter.h"
#include "device/ui/ActivityList.h"
#include "device/ui/DeviceContext.h"
#include "device/ui/MainState.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <array>
#include <vector>

namespace kilvar {

namespace {

// Ten fixed cars. Index i gives id i+1, the i-th make, "Model<i+1>", a VIN ending in 100+i and
// mileage 10000*(i+1). For example, index 3 gives id 4, "Model4", VIN suffix 103 and 40000.
std::vector<Car> sampleCars()
{
    static constexpr std::array makes{"Ford",   "Toyota", "Honda", "Chevrolet", "Nissan",
                                      "Subaru", "Mazda",  "Volvo", "Kia",       "Dodge"};
    std::vector<Car> cars;
    // The bound of 10 matches the size of the makes table, which is indexed with the same counter.
    for (int i = 0; i < 10; ++i) {
        Car car;
        car.id = static_cast<std::uint8_t>(i + 1);
        car.make = makes[static_cast<std::size_t>(i)];
        car.model = "Model" + std::to_string(i + 1);
        car.VIN = "1KVTEST0000000" + std::to_string(100 + i);
        car.millage = static_cast<std::uint32_t>(10000 * (i + 1));
        // i % 2 alternates useMiles between 0 and 1, starting at 0 for the first car.
        car.useMiles = static_cast<std::uint8_t>(i % 2);
        cars.push_back(car);
    }
    return cars;
}

// Two fixed intervals, given in ExceptionInterval's member order, each with its own description
// text.
std::vector<ExceptionInterval> sampleExceptions()
{
    ExceptionInterval first{12, 24, 8, 0, 12, 26, 7, 59, "Exception Description 1"};
    ExceptionInterval second{7, 4, 8, 0, 7, 5, 7, 59, "Exception Description 2"};
    return {first, second};
}

QString qText(const std::string& text)
{
    return QString::fromStdString(text);
}

// "(*.txt)|*.txt|All Files (*.*)|*.*|" without the closing bar, in Qt's form.
QString dialogFilter(const QString& filter)
{
    // Trailing bars are chopped one at a time, so any number of them goes before qtFileFilter
    // converts the pairs. For example, "All Files (*.*)|*.*|" becomes "All Files (*.*)|*.*".
    QString trimmed = filter;
    while (trimmed.endsWith(QLatin1Char('|')))
        trimmed.chop(1);
    return qtFileFilter(trimmed);
}

}  // namespace

// Row 0 holds connect and disconnect. Row 1 holds erase with the Start and Stop fields. Rows 2 and
// 3 hold the action buttons. Row 4 holds the log file field over columns 0 to 2 with its buttons
// after it. Row 5 is the activity list across seven columns, taking the spare height.
EngineeringPage::EngineeringPage(DeviceContext& context, QWidget* parent) : QWidget(parent), context_(context)
{
    setObjectName(QStringLiteral("TestTab"));
    auto* grid = new QGridLayout(this);
    // Names the button, parents it to the page and routes clicked through whenIdle, which then
    // calls the member handler through its pointer. The button is returned so the caller places
    // it, and may keep it as with eraseBlocksButton_.
    auto button = [this](const QString& name, const QString& caption, void (EngineeringPage::*handler)()) {
        auto* control = new QPushButton(caption, this);
        control->setObjectName(name);
        connect(control, &QPushButton::clicked, this,
                context_.progress.whenIdle([this, handler] { (this->*handler)(); }));
        return control;
    };
    grid->addWidget(
        button(QStringLiteral("ConnectBut"), QStringLiteral("Connect"), &EngineeringPage::connectLogger), 0,
        0);
    auto* disconnectBut = new QPushButton(QStringLiteral("Disconnect"), this);
    disconnectBut->setObjectName(QStringLiteral("disconnectBut"));
    grid->addWidget(disconnectBut, 0, 1);
    eraseBlocksButton_ =
        button(QStringLiteral("EraseBlocks"), QStringLiteral("EraseBlocks"), &EngineeringPage::eraseBlocks);
    grid->addWidget(eraseBlocksButton_, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Start:"), this), 1, 1);
    startBlockEdit_ = new QLineEdit(this);
    startBlockEdit_->setObjectName(QStringLiteral("StartEraseTxt"));
    grid->addWidget(startBlockEdit_, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Stop:"), this), 1, 3);
    stopBlockEdit_ = new QLineEdit(this);
    stopBlockEdit_->setObjectName(QStringLiteral("StopEraseTxt"));
    grid->addWidget(stopBlockEdit_, 1, 4);

    int column = 0;
    for (QPushButton* control :
         {button(QStringLiteral("butWriteCarList"), QStringLiteral("WriteCarList"),
                 &EngineeringPage::writeSampleCars),
          button(QStringLiteral("readCarsBut"), QStringLiteral("ReadCarsList"), &EngineeringPage::readCars),
          button(QStringLiteral("writeExceptions"), QStringLiteral("writeExceptions"),
                 &EngineeringPage::writeSampleExceptions),
          button(QStringLiteral("ReadException"), QStringLiteral("ReadException"),
                 &EngineeringPage::readExceptions),
          button(QStringLiteral("Button1"), QStringLiteral("GetGpsData"), &EngineeringPage::queryLogger)})
        grid->addWidget(control, 2, column++);
    column = 0;
    for (QPushButton* control :
         {button(QStringLiteral("Button2"), QStringLiteral("Reset"), &EngineeringPage::resetLogger),
          button(QStringLiteral("ReadSector"), QStringLiteral("ReadSector"), &EngineeringPage::dumpBlock),
          button(QStringLiteral("DefaultSettings"), QStringLiteral("DefaultSettings"),
                 &EngineeringPage::writeTestDefaults),
          button(QStringLiteral("ReadGPSDataButton"), QStringLiteral("Read GPS Data"),
                 &EngineeringPage::clearTrips)})
        grid->addWidget(control, 3, column++);

    logFileEdit_ = new QLineEdit(this);
    logFileEdit_->setObjectName(QStringLiteral("LogFile"));
    grid->addWidget(logFileEdit_, 4, 0, 1, 3);
    // The file buttons start at column 3 because the field spans columns 0 to 2.
    column = 3;
    for (QPushButton* control :
         {button(QStringLiteral("BrowseButtonLog"), QStringLiteral("Browse"),
                 &EngineeringPage::browseLogFile),
          button(QStringLiteral("SaveButtonLog"), QStringLiteral("Save"), &EngineeringPage::saveLog),
          button(QStringLiteral("OpenLogButton"), QStringLiteral("Open"), &EngineeringPage::openLogFile),
          button(QStringLiteral("ClearLogButton"), QStringLiteral("Clear Log"), &EngineeringPage::clearLog)})
        grid->addWidget(control, 4, column++);

    activityView_ = new QListWidget(this);
    activityView_->setObjectName(QStringLiteral("testList"));
    // Lines that already exist are copied into the view before lineAppended is connected. From
    // then on, new lines arrive one at a time, and cleared empties the view.
    activityView_->addItems(context_.activity.lines());
    grid->addWidget(activityView_, 5, 0, 1, 7);
    grid->setRowStretch(5, 1);
    connect(&context_.activity, &ActivityList::lineAppended, activityView_,
            [this](const QString& line) { activityView_->addItem(line); });
    connect(&context_.activity, &ActivityList::cleared, activityView_, &QListWidget::clear);
}

// Parses the trimmed text as unsigned, so " 12 " gives 12. On failure, such as "", "-1" or "abc",
// it reports the untrimmed text through the prompter and returns none, and callers stop without a
// further message.
std::optional<unsigned> EngineeringPage::numberOf(const QLineEdit* edit)
{
    bool ok = false;
    const unsigned value = edit->text().trimmed().toUInt(&ok);
    if (!ok) {
        context_.prompter.error(QStringLiteral("'%1' is not a valid integer value").arg(edit->text()));
        return std::nullopt;
    }
    return value;
}

void EngineeringPage::connectLogger()
{
    context_.activity.append(context_.state.connection.open()
                                 ? QStringLiteral("Connected to device")
                                 : QStringLiteral("Could not conect to the device"));
    eraseBlocksButton_->setEnabled(true);
}

void EngineeringPage::eraseBlocks()
{
    DeviceConnection& connection = context_.state.connection;
    // If the connection cannot be opened, the erase stops with no activity line.
    if (!connection.open())
        return;
    const std::optional<unsigned> start = numberOf(startBlockEdit_);
    if (!start)
        return;
    const std::optional<unsigned> stop = numberOf(stopBlockEdit_);
    // A Stop below Start ends here without a message. Equal values erase exactly one block.
    if (!stop || *stop < *start)
        return;
    const QString range = QStringLiteral("(%1-%2)").arg(*start).arg(*stop);
    context_.activity.append(QStringLiteral("Start erasing blocks ") + range);
    bool failed = false;
    // Blocks from 0x10000 up are skipped, so the uint16 cast never wraps: Start 65534 with Stop
    // 70000 erases only 65534 and 65535. Every block is attempted even after a failure, and failed
    // accumulates so a single error line covers the whole range.
    for (unsigned block = *start; block <= *stop && block < 0x10000; ++block)
        failed |= connection.eraseBlock(static_cast<std::uint16_t>(block)) != result::success;
    if (failed)
        context_.activity.append(QStringLiteral("Errors occured during erasing"));
    context_.activity.append(QStringLiteral("End erasing blocks ") + range);
}

void EngineeringPage::writeSampleCars()
{
    const std::vector<Car> cars = sampleCars();
    // Only success and notConnected produce a report; any other code adds no line.
    const int code = context_.state.connection.writeCars(cars);
    if (code == result::success) {
        for (const Car& car : cars)
            context_.activity.append(QStringLiteral("Written: ") + qText(carDebugText(car)));
        context_.activity.append(QStringLiteral("-------- Success writing cars to the device -------"));
    } else if (code == result::notConnected) {
        context_.activity.append(QStringLiteral("-------- Device not connected  -------"));
    }
}

void EngineeringPage::readCars()
{
    std::vector<Car> cars;
    const int code = context_.state.connection.readCars(cars);
    // Whatever readCars left in the vector is listed regardless of the code; only success adds the
    // closing line.
    for (const Car& car : cars)
        context_.activity.append(qText(carDebugText(car)));
    if (code == result::success)
        context_.activity.append(QStringLiteral("Success reading cars"));
}

void EngineeringPage::writeSampleExceptions()
{
    // The samples are stored in the shared state before they are written, so state.exceptions
    // holds exactly what was sent.
    context_.state.exceptions = sampleExceptions();
    context_.state.connection.writeExceptions(context_.state.exceptions);
}

void EngineeringPage::readExceptions()
{
    std::vector<ExceptionInterval> exceptions;
    context_.state.connection.readExceptions(exceptions);
    for (const ExceptionInterval& exception : exceptions)
        context_.activity.append(qText(exceptionDebugText(exception)));
}

void EngineeringPage::queryLogger()
{
    std::array<std::uint8_t, 64> reply{};
    context_.state.connection.queryDevice(reply);
}

void EngineeringPage::resetLogger()
{
    context_.state.connection.resetDevice();
}

void EngineeringPage::dumpBlock()
{
    // The Start field alone chooses the block; Stop plays no part here.
    const std::optional<unsigned> block = numberOf(startBlockEdit_);
    if (!block)
        return;
    Sector sector{};
    // Walks every page and sector of the block. The buffer is zeroed before each read, so a read
    // that leaves it untouched shows zeros rather than the previous sector's bytes.
    for (int page = 0; page < pagesPerBlock; ++page) {
        for (int number = 0; number < sectorsPerPage; ++number) {
            sector.fill(0);
            context_.state.connection.readPage(static_cast<std::uint16_t>(*block),
                                               static_cast<std::uint8_t>(page),
                                               static_cast<std::uint8_t>(number), sector, readRetries);
            // Each sector is printed as 19 lines of 26 decimal byte values, which covers its first
            // 494 bytes (19 × 26).
            for (int record = 0; record < 19; ++record) {
                QString line;
                for (int byte = 0; byte < 26; ++byte)
                    line += QString::number(sector[static_cast<std::size_t>(record * 26 + byte)]) +
                            QLatin1Char(' ');
                context_.activity.append(line);
            }
        }
    }
}

void EngineeringPage::writeTestDefaults()
{
    // The list is cleared first, so the run's output stands alone.
    context_.activity.clear();
    connectLogger();
    MainState& state = context_.state;
    // The settings block is erased before the test defaults are written, and they are then read
    // back so the list shows what the logger actually holds.
    state.connection.eraseSettingsBlock();
    state.settings = BasicSettings::testDefaults();
    // The old serial text is dropped because the window's settings were just replaced by the test
    // defaults.
    state.serialText.clear();
    state.connection.writeSettings(state.settings);

    BasicSettings readBack;
    state.connection.readSettings(readBack);
    context_.activity.append(QStringLiteral("Written/Read Schedule :"));
    for (const ScheduleEntry& day : readBack.localSchedule)
        context_.activity.append(QStringLiteral(" use %1 startHour %2 startMin %3 endHour %4 endMin %5")
                                     .arg(day.use)
                                     .arg(day.startHour)
                                     .arg(day.startMin)
                                     .arg(day.endHour)
                                     .arg(day.endMin));
    // Each write is followed by its read, so the list shows what the logger returned for
    // exceptions and then for cars.
    writeSampleExceptions();
    readExceptions();
    writeSampleCars();
    readCars();
}

void EngineeringPage::clearTrips()
{
    // Only emits the signal; the receiver empties the trips table.
    emit clearTripsRequested();
}

// Dialogs open in the folder of the file named in the field, or in the program's folder while the
// field is empty.
QString EngineeringPage::logFolder() const
{
    return logFileEdit_->text().isEmpty() ? QCoreApplication::applicationDirPath()
                                          : QFileInfo(logFileEdit_->text()).absolutePath();
}

void EngineeringPage::setDefaultLogFile()
{
    if (logFileEdit_->text().isEmpty())
        logFileEdit_->setText(QCoreApplication::applicationDirPath() + QStringLiteral("/KV_Log.txt"));
}

void EngineeringPage::browseLogFile()
{
    const std::optional<QString> chosen = context_.prompter.openFile(
        {QStringLiteral("Select File for Current Log"), logFolder(),
         QFileInfo(logFileEdit_->text()).fileName(),
         dialogFilter(QStringLiteral("(*.txt)|*.txt|All Files (*.*)|*.*|")), QStringLiteral("txt")});
    if (!chosen || chosen->isEmpty())
        return;
    const QFileInfo file(*chosen);
    // The chosen name is forced to .txt. For example, "logs/run.log" becomes "logs/run.txt", and
    // because completeBaseName keeps inner dots, "a.b.log" gives "a.b.txt".
    logFileEdit_->setText(file.path() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".txt"));
}

void EngineeringPage::saveLog()
{
    // The suggested name is "KV_Log" while the field is empty; otherwise it is the field's base
    // name with ".txt".
    QString suggested = QStringLiteral("KV_Log");
    if (!logFileEdit_->text().isEmpty())
        suggested = QFileInfo(logFileEdit_->text()).completeBaseName() + QStringLiteral(".txt");
    const std::optional<QString> chosen = context_.prompter.saveFile(
        {QStringLiteral("Save Log As"), logFolder(), suggested,
         dialogFilter(QStringLiteral("All Files (*.*)|*.*|")), QStringLiteral("txt")});
    if (!chosen || chosen->isEmpty())
        return;
    // A false return from save becomes an error message naming the chosen path.
    if (!context_.activity.save(chosen->toStdString()))
        context_.prompter.error(QStringLiteral("Unable to save file: ") + *chosen);
}

void EngineeringPage::openLogFile()
{
    context_.prompter.openFile({QStringLiteral("Select File to Open"), logFolder(),
                                QFileInfo(logFileEdit_->text()).fileName(),
                                dialogFilter(QStringLiteral("All Files (*.*)|*.*|")), QStringLiteral("txt")});
}

void EngineeringPage::clearLog()
{
    context_.activity.clear();
}

}  // namespace kilvar

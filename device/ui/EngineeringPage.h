#pragma once

#include <QWidget>

#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace kilvar {

struct DeviceContext;

// The engineering test page (TestTab): direct logger actions for the workshop, and the activity
// list with its file actions. The main window keeps the page hidden; several of its actions are
// also run by other flows. Its buttons do nothing while a task runs behind the progress window.
class EngineeringPage : public QWidget {
    Q_OBJECT

public:
    explicit EngineeringPage(DeviceContext& context, QWidget* parent = nullptr);

    // The page's buttons, each named after what it does; the result goes to the activity list.
    void connectLogger();          // "Connect"
    void eraseBlocks();            // "EraseBlocks", the blocks from Start to Stop
    void writeSampleCars();        // "WriteCarList", ten sample cars
    void readCars();               // "ReadCarsList"
    void writeSampleExceptions();  // "writeExceptions", two sample exception days
    void readExceptions();         // "ReadException"
    void queryLogger();            // "GetGpsData"
    void resetLogger();            // "Reset"
    void dumpBlock();              // "ReadSector": every record of the block in Start
    void writeTestDefaults();      // "DefaultSettings"
    void clearTrips();             // "Read GPS Data": asks for the trips table to be emptied

    void browseLogFile();  // "Browse"
    void saveLog();        // "Save"
    void openLogFile();    // "Open"
    void clearLog();       // "Clear Log"

    // Gives the log file its default, "KV_Log.txt" in the program's folder, when it is still empty.
    void setDefaultLogFile();

signals:
    // "Read GPS Data": the detail trips table is to be emptied.
    void clearTripsRequested();

private:
    QLineEdit* startBlockEdit_ = nullptr;
    QLineEdit* stopBlockEdit_ = nullptr;
    QLineEdit* logFileEdit_ = nullptr;
    QListWidget* activityView_ = nullptr;
    QPushButton* eraseBlocksButton_ = nullptr;

    std::optional<unsigned> numberOf(const QLineEdit* edit);
    QString logFolder() const;

    DeviceContext& context_;
};

}  // namespace kilvar

// Kilvar Log: the program's entry.

#include "shell/ui/MainWindow.h"
#include "views/ui/MapGraphics.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <exception>

namespace {

// Used as the title of every error box and as the application's name.
const QString applicationTitle = QStringLiteral("Kilvar Log");

void showError(const QString& text)
{
    QMessageBox::critical(nullptr, applicationTitle, text, QMessageBox::Ok);
}

// An exception that escapes an event handler is shown in an error box and the loop goes on.
class KilvarApplication final : public QApplication {
public:
    using QApplication::QApplication;

    // The box is shown while the event is still being dispatched; false is then returned as the
    // event's result.
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& error) {
            showError(QString::fromLocal8Bit(error.what()));
        } catch (...) {
            // An exception of any other type carries no message, so the box shows an empty text.
            showError(QString());
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    kilvar::deferMapGraphics();
    KilvarApplication application(argc, argv);
    QApplication::setApplicationName(applicationTitle);
    QApplication::setOrganizationName(QStringLiteral("Kilvar"));
    QGuiApplication::setDesktopFileName(QStringLiteral("kilvar-log"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/kilvar-log.svg")));
    // An exception thrown while building the window, or one reaching here outside event dispatch,
    // ends the program with status 1 after its box.
    try {
        kilvar::MainWindow mainWindow;
        mainWindow.show();
        return QApplication::exec();
    } catch (const std::exception& error) {
        showError(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        showError(QString());
    }
    return 1;
}

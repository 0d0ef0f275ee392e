/*
 * Shows a dialog with the program's name, its version and build, the Qt it runs on and was built
 * with, the licence text, and the path of the data folder. The path is worked out once, when the
 * dialog is built, and both the label and the "Open Data Folder" button use it. The button creates
 * the folder if it is missing, then hands it to the opener. If the opener reports failure, the
 * prompter shows an error that includes the path.
 */
#include "shell/ui/AboutDialog.h"

#include "common/AppDataFolder.h"
#include "common/Version.h"
#include "common/ui/PageParts.h"
#include "common/ui/Prompter.h"
#include "shell/ui/BuildVersion.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>

namespace kilvar {

namespace {

// Each text line of the dialog is built here. It wraps so the licence sentence and long paths fit
// the minimum width, and the mouse can select it so the version or path can be copied. The
// optional name lets the version, Qt, licence and folder lines be looked up by object name.
QLabel* line(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (name != nullptr)
        label->setObjectName(QString::fromLatin1(name));
    return label;
}

}  // namespace

// If no opener is passed, the desktop services' URL handler opens the folder. The data folder path
// is stored with native separators, and openDataFolder uses exactly that text.
AboutDialog::AboutDialog(Prompter& prompter, QWidget* parent, FolderOpener opener)
    : QDialog(parent), prompter_(prompter),
      opener_(opener ? std::move(opener)
                     : FolderOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); })),
      dataFolder_(QDir::toNativeSeparators(QString::fromStdString(GetAppDataFolder().string())))
{
    setObjectName(QStringLiteral("AboutDialog"));
    setWindowTitle(QString::fromLatin1(caption));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(8);

    layout->addWidget(headingLabel(QStringLiteral("Kilvar Log"), this));
    layout->addWidget(
        line(QStringLiteral("The desktop program of the Kilvar USB GPS mileage logger."), this));

    std::string buildNumber;
    const std::string build = buildVersionText(fileVersionText(), programBuildDate(), buildNumber);
    layout->addWidget(line(QStringLiteral("Version %1, build %2 of %3")
                               .arg(QString::fromStdString(fileVersionText()), QString::fromStdString(build),
                                    QString::fromLatin1(programBuildDate().data(),
                                                        static_cast<qsizetype>(programBuildDate().size()))),
                           this, "aboutVersion"));
    // The first number is the Qt library loaded at run time; the second is the one the program was
    // compiled against.
    layout->addWidget(line(QStringLiteral("Qt %1 (built with Qt %2)")
                               .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR)),
                           this, "aboutQt"));
    layout->addWidget(
        line(QStringLiteral("Copyright \u00a9 Kilvar. All rights reserved. Kilvar Log uses Qt under "
                            "the GNU Lesser General Public License version 3 and libusb under "
                            "the GNU Lesser General Public License version 2.1."),
             this, "aboutLicence"));

    layout->addSpacing(6);
    layout->addWidget(line(QStringLiteral("Data folder (data files, preferences, comments):"), this));
    layout->addWidget(line(dataFolder_, this, "aboutDataFolder"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* open = buttons->addButton(QStringLiteral("&Open Data Folder"), QDialogButtonBox::ActionRole);
    open->setObjectName(QStringLiteral("openDataFolderButton"));
    // With Close as the default and the open button not auto-default, pressing Enter closes the
    // dialog instead of opening the file manager.
    open->setAutoDefault(false);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);
    layout->addWidget(buttons);
    connect(open, &QPushButton::clicked, this, &AboutDialog::openDataFolder);
    // The Close button has the reject role, so its click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setMinimumWidth(fontMetrics().averageCharWidth() * 60);
}

void AboutDialog::openDataFolder()
{
    std::error_code ignored;
    // Creation uses the error_code overload, so a failure here throws nothing; only the opener's
    // result decides whether the error is shown.
    std::filesystem::create_directories(dataFolder_.toStdString(), ignored);
    if (!opener_(QUrl::fromLocalFile(dataFolder_)))
        prompter_.error(
            QStringLiteral("The data folder %1 could not be opened. Open it in your file manager.")
                .arg(dataFolder_));
}

}  // namespace kilvar

#pragma once

#include <QDialog>

#include <functional>

class QUrl;

namespace kilvar {

class Prompter;

// "About Kilvar Log": the program's version and build, the Qt it runs on, its licence, and the
// folder that holds the data, preference and comment files, with a button that opens it.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    // Opens a folder in the desktop's file manager; true when it could.
    using FolderOpener = std::function<bool(const QUrl&)>;

    static constexpr const char* caption = "About Kilvar Log";

    explicit AboutDialog(Prompter& prompter, QWidget* parent = nullptr, FolderOpener opener = {});

    // "Open Data Folder": a folder that cannot be opened is told, with its path.
    void openDataFolder();
    QString dataFolder() const { return dataFolder_; }

private:
    Prompter& prompter_;
    FolderOpener opener_;
    QString dataFolder_;
};

}  // namespace kilvar

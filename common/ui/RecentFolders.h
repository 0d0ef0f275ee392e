#pragma once

#include <QString>

#include <array>

namespace kilvar {

// Where the file dialogs start: in the folder of the last file of that kind the user saved or
// opened, and before the first in the user's documents folder.
class RecentFolders {
public:
    enum class Kind { exportFile, reportPdf, dataFile };

    // The documents folder, or the home folder where there is none.
    static QString documentsFolder();

    // The kind's last folder while it still exists, else the documents folder.
    QString folder(Kind kind) const;
    // The folder of a file just saved or opened.
    void remember(Kind kind, const QString& file);
    // The kind's last folder as kept between starts; empty before the first file.
    QString lastFolder(Kind kind) const { return folders_[index(kind)]; }
    void setLastFolder(Kind kind, const QString& folder) { folders_[index(kind)] = folder; }

private:
    static std::size_t index(Kind kind) { return static_cast<std::size_t>(kind); }

    std::array<QString, 3> folders_;
};

}  // namespace kilvar

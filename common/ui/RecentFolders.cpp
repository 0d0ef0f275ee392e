/*
 * Keeps one last folder per file kind and falls back to the documents folder, then the home
 * folder, when that folder is gone.
 */
#include "common/ui/RecentFolders.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace kilvar {

QString RecentFolders::documentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString RecentFolders::folder(Kind kind) const
{
    const QString& last = folders_[index(kind)];
    return !last.isEmpty() && QFileInfo(last).isDir() ? last : documentsFolder();
}

void RecentFolders::remember(Kind kind, const QString& file)
{
    // Stores the file's absolute folder; an empty path changes nothing.
    if (!file.isEmpty())
        folders_[index(kind)] = QFileInfo(file).absolutePath();
}

}  // namespace kilvar

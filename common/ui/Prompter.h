#pragma once

#include <QString>

#include <optional>

namespace kilvar {

// Every message box and file dialog of the program goes through a Prompter, so that each flow can
// be run with scripted answers and its exact texts checked.
class Prompter {
public:
    enum class Answer { Ok, Yes, No, Cancel };
    // The buttons of a warning; Ok alone for a warning that asks nothing.
    enum class Question { Ok, YesNo, YesCancel, YesNoCancel };

    struct FileDialog {
        QString title;
        QString folder;
        QString fileName;
        QString filter;  // Qt's form: "Kilvar Log Data File (*.dat)"
        QString defaultSuffix;
    };

    // What a save dialog that offers several file types gives: the chosen path and the filter it
    // was chosen under, one of the dialog's choices as `filter` writes them ("GPS Exchange (*.gpx)").
    struct SavedFile {
        QString path;
        QString filter;
    };

    virtual ~Prompter() = default;

    virtual void information(const QString& text) = 0;
    virtual Answer warning(const QString& text, Question buttons) = 0;
    // A warning question whose Yes erases something: Enter answers with the button that keeps it
    // (No, or Cancel where there is no No) rather than with Yes.
    virtual Answer erasingWarning(const QString& text, Question buttons) { return warning(text, buttons); }
    virtual void error(const QString& text) = 0;
    // The chosen path; empty when the dialog was cancelled.
    virtual std::optional<QString> openFile(const FileDialog& dialog) = 0;
    virtual std::optional<QString> saveFile(const FileDialog& dialog) = 0;
    virtual std::optional<SavedFile> saveFileOfType(const FileDialog& dialog) = 0;
};

// Turns a filter of the form "Kilvar Log Data File (*.dat)|*.dat|Text (*.txt)|*.txt" into Qt's
// "Kilvar Log Data File (*.dat);;Text (*.txt)". A trailing "|" adds nothing.
QString qtFileFilter(const QString& pipeSeparated);

}  // namespace kilvar

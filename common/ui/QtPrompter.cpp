/*
 * Implements Prompter with Qt message boxes and file dialogs, each captioned with one shared
 * caption and parented to the stored widget. Warnings turn the Question into standard buttons, run
 * the box and turn the pressed button back into an Answer. The three file methods share runDialog,
 * and openFile and saveFile keep only the path from its result.
 */
#include "common/ui/QtPrompter.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace kilvar {

namespace {

const QString caption = QStringLiteral("Kilvar Log");

// YesNoCancel, and any value the switch does not name, reach the final return and get all three
// buttons.
QMessageBox::StandardButtons buttonsOf(Prompter::Question question)
{
    switch (question) {
    case Prompter::Question::Ok:
        return QMessageBox::Ok;
    case Prompter::Question::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case Prompter::Question::YesCancel:
        return QMessageBox::Yes | QMessageBox::Cancel;
    case Prompter::Question::YesNoCancel:
        break;
    }
    return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
}

// exec() gives the pressed standard button; any value other than Yes, No or Ok counts as Cancel.
Prompter::Answer answerOf(int button)
{
    switch (button) {
    case QMessageBox::Yes:
        return Prompter::Answer::Yes;
    case QMessageBox::No:
        return Prompter::Answer::No;
    case QMessageBox::Ok:
        return Prompter::Answer::Ok;
    default:
        return Prompter::Answer::Cancel;
    }
}

std::optional<Prompter::SavedFile> runDialog(QWidget* parent, const Prompter::FileDialog& dialog,
                                             QFileDialog::AcceptMode mode)
{
    QFileDialog fileDialog(parent, dialog.title);
    fileDialog.setAcceptMode(mode);
    // Opening accepts only a file that exists; saving accepts any name, a new one included.
    fileDialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
    // Each field is applied only when it is set, so an empty one leaves Qt's own default in place.
    if (!dialog.folder.isEmpty())
        fileDialog.setDirectory(dialog.folder);
    if (!dialog.filter.isEmpty())
        fileDialog.setNameFilter(dialog.filter);
    if (!dialog.defaultSuffix.isEmpty())
        fileDialog.setDefaultSuffix(dialog.defaultSuffix);
    if (!dialog.fileName.isEmpty())
        fileDialog.selectFile(dialog.fileName);
    // A dialog that is accepted with no selection is treated as cancelled.
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty())
        return std::nullopt;
    // The path comes back with the platform's separators, and the filter is the choice left
    // selected in the dialog, in the dialog's own form.
    return Prompter::SavedFile{QDir::toNativeSeparators(fileDialog.selectedFiles().constFirst()),
                               fileDialog.selectedNameFilter()};
}

std::optional<QString> pathOf(const std::optional<Prompter::SavedFile>& chosen)
{
    return chosen ? std::optional<QString>(chosen->path) : std::nullopt;
}

}  // namespace

void QtPrompter::information(const QString& text)
{
    QMessageBox::information(parent_, caption, text, QMessageBox::Ok);
}

Prompter::Answer QtPrompter::warning(const QString& text, Question buttons)
{
    return ask(text, buttons, false);
}

Prompter::Answer QtPrompter::erasingWarning(const QString& text, Question buttons)
{
    return ask(text, buttons, true);
}

Prompter::Answer QtPrompter::ask(const QString& text, Question buttons, bool erasing)
{
    QMessageBox box(QMessageBox::Warning, caption, text, buttonsOf(buttons), parent_);
    const bool hasNo = buttons == Question::YesNo || buttons == Question::YesNoCancel;
    // Plain warnings default to Yes. Erasing ones default to No when there is a No, else to
    // Cancel, so an erasing YesCancel defaults to Cancel.
    box.setDefaultButton(!erasing ? QMessageBox::Yes : hasNo ? QMessageBox::No : QMessageBox::Cancel);
    return answerOf(box.exec());
}

void QtPrompter::error(const QString& text)
{
    QMessageBox::critical(parent_, caption, text, QMessageBox::Ok);
}

std::optional<QString> QtPrompter::openFile(const FileDialog& dialog)
{
    return pathOf(runDialog(parent_, dialog, QFileDialog::AcceptOpen));
}

std::optional<QString> QtPrompter::saveFile(const FileDialog& dialog)
{
    return pathOf(runDialog(parent_, dialog, QFileDialog::AcceptSave));
}

std::optional<Prompter::SavedFile> QtPrompter::saveFileOfType(const FileDialog& dialog)
{
    return runDialog(parent_, dialog, QFileDialog::AcceptSave);
}

}  // namespace kilvar

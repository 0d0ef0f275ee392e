#pragma once

#include "common/ui/Prompter.h"

#include <QPointer>
#include <QWidget>

namespace kilvar {

// The program's message boxes and file dialogs: captioned "Kilvar Log", with the icon and the
// buttons of their kind, modal over the main window.
class QtPrompter final : public Prompter {
public:
    explicit QtPrompter(QWidget* parent = nullptr) : parent_(parent) {}

    void setParent(QWidget* parent) { parent_ = parent; }

    void information(const QString& text) override;
    Answer warning(const QString& text, Question buttons) override;
    Answer erasingWarning(const QString& text, Question buttons) override;
    void error(const QString& text) override;
    std::optional<QString> openFile(const FileDialog& dialog) override;
    std::optional<QString> saveFile(const FileDialog& dialog) override;
    std::optional<SavedFile> saveFileOfType(const FileDialog& dialog) override;

private:
    Answer ask(const QString& text, Question buttons, bool erasing);

    QPointer<QWidget> parent_;
};

}  // namespace kilvar

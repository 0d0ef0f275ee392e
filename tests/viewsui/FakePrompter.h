#pragma once

#include "common/ui/Prompter.h"

#include <QStringList>

namespace kilvar::test {

// Records every message; answers nothing but OK.
class FakePrompter final : public Prompter {
public:
    void information(const QString& text) override { messages << text; }
    Answer warning(const QString& text, Question) override
    {
        messages << text;
        return Answer::Cancel;
    }
    void error(const QString& text) override { messages << text; }
    std::optional<QString> openFile(const FileDialog&) override { return std::nullopt; }
    std::optional<QString> saveFile(const FileDialog&) override { return std::nullopt; }
    std::optional<SavedFile> saveFileOfType(const FileDialog&) override { return std::nullopt; }

    // Texts in call order, for tests to compare against.
    QStringList messages;
};

}  // namespace kilvar::test

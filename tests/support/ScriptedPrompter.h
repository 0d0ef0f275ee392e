#pragma once

#include "common/ui/Prompter.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace kilvar::test {

// A Prompter for tests: answers warning questions and file dialogs from queues filled by the test,
// records every prompt with its kind and exact text, and fails the test on a question or dialog
// that no answer was queued for (a warning with OK alone asks nothing and needs none).
class ScriptedPrompter final : public Prompter {
public:
    enum class Kind { Information, Warning, Error, OpenFile, SaveFile };

    struct Call {
        Kind kind;
        QString text;  // the message, or the dialog's title
        std::optional<Question> buttons;
        std::optional<FileDialog> dialog;
        bool erasing = false;  // a question whose default button keeps what Yes would erase
    };

    void answerWarning(Answer answer) { warnings_.push_back(answer); }
    void answerOpenFile(std::optional<QString> path) { openFiles_.push_back(std::move(path)); }
    // `filter`: the file type chosen in a dialog that offers several (saveFileOfType); by default
    // the first one the dialog offers.
    void answerSaveFile(std::optional<QString> path, QString filter = {})
    {
        saveFiles_.push_back(std::move(path));
        saveFilters_.push_back(std::move(filter));
    }
    // Runs after a prompt was recorded, before it returns: tests act while a message is up.
    std::function<void(const Call&)> onPrompt;

    void information(const QString& text) override { record({Kind::Information, text, {}, {}}); }
    void error(const QString& text) override { record({Kind::Error, text, {}, {}}); }

    Answer erasingWarning(const QString& text, Question buttons) override
    {
        return answer({Kind::Warning, text, buttons, {}, true});
    }
    Answer warning(const QString& text, Question buttons) override
    {
        return answer({Kind::Warning, text, buttons, {}});
    }

    std::optional<QString> openFile(const FileDialog& dialog) override
    {
        return fileAnswer(Kind::OpenFile, dialog, openFiles_);
    }
    std::optional<QString> saveFile(const FileDialog& dialog) override
    {
        if (!saveFilters_.empty())
            saveFilters_.pop_front();
        return fileAnswer(Kind::SaveFile, dialog, saveFiles_);
    }
    std::optional<SavedFile> saveFileOfType(const FileDialog& dialog) override
    {
        QString filter = saveFilters_.empty() ? QString() : saveFilters_.front();
        if (!saveFilters_.empty())
            saveFilters_.pop_front();
        const std::optional<QString> path = fileAnswer(Kind::SaveFile, dialog, saveFiles_);
        if (!path)
            return std::nullopt;
        if (filter.isEmpty())
            filter = dialog.filter.section(QStringLiteral(";;"), 0, 0);
        return SavedFile{*path, filter};
    }

    const std::vector<Call>& calls() const { return calls_; }
    // Every prompt's text, in order.
    QStringList texts() const
    {
        QStringList texts;
        for (const Call& call : calls_)
            texts << call.text;
        return texts;
    }
    // Every prompt's text of one kind, in order.
    QStringList texts(Kind kind) const
    {
        QStringList texts;
        for (const Call& call : calls_)
            if (call.kind == kind)
                texts << call.text;
        return texts;
    }
    bool answersUsed() const { return warnings_.empty() && openFiles_.empty() && saveFiles_.empty(); }
    void clear() { calls_.clear(); }

private:
    Answer answer(Call call)
    {
        record(call);
        if (call.buttons == Question::Ok)
            return Answer::Ok;
        if (warnings_.empty()) {
            ADD_FAILURE() << "unexpected question: " << call.text.toStdString();
            return Answer::Cancel;
        }
        const Answer given = warnings_.front();
        warnings_.pop_front();
        return given;
    }

    void record(Call call)
    {
        calls_.push_back(std::move(call));
        if (onPrompt)
            onPrompt(calls_.back());
    }

    std::optional<QString> fileAnswer(Kind kind, const FileDialog& dialog,
                                      std::deque<std::optional<QString>>& queue)
    {
        record({kind, dialog.title, {}, dialog});
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected file dialog: " << dialog.title.toStdString();
            return std::nullopt;
        }
        // Taken apart rather than copied whole: GCC's optimizer takes an optional QString copied out
        // of a container for uninitialized.
        const bool chosen = queue.front().has_value();
        const QString path = chosen ? *queue.front() : QString();
        queue.pop_front();
        return chosen ? std::optional<QString>(path) : std::nullopt;
    }

    std::deque<Answer> warnings_;
    std::deque<std::optional<QString>> openFiles_;
    std::deque<std::optional<QString>> saveFiles_;
    std::deque<QString> saveFilters_;
    std::vector<Call> calls_;
};

}  // namespace kilvar::test

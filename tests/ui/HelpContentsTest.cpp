// The help describes this program: its lists of the toolbar's commands and of kilvar-tool's
// commands are held against the program's own, so that a command added to either cannot be left
// out of the help.

#include "common/AppDataFolder.h"
#include "help/HelpFiles.h"
#include "help/RtfReader.h"
#include "shell/ui/HotPlugMonitor.h"
#include "shell/ui/MainWindow.h"
#include "sync/DownloadManager.h"
#include "tests/support/ToolProcess.h"
#include "tests/ui/UiFixture.h"

#include <QAction>
#include <QToolBar>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace kilvar::test {
namespace {

const std::filesystem::path helpFolderInSources = std::filesystem::path(KILVAR_SOURCE_DIR) / "Help";

// The paragraphs of the operation help under a heading, up to the next heading (a paragraph in
// the headings' size).
std::vector<RichText::Paragraph> section(const std::string& heading)
{
    const RichText text = readRtf(readBytes(helpFolderInSources / std::string(helpDocuments[0].fileName)));
    const auto isHeading = [](const RichText::Paragraph& paragraph) {
        return !paragraph.runs.empty() && paragraph.runs.front().format.halfPoints >= 24;
    };
    std::vector<RichText::Paragraph> found;
    bool inside = false;
    for (const RichText::Paragraph& paragraph : text.paragraphs) {
        if (isHeading(paragraph)) {
            if (inside)
                break;
            inside = paragraph.text() == heading;
        } else if (inside) {
            found.push_back(paragraph);
        }
    }
    EXPECT_FALSE(found.empty()) << "no section " << heading;
    return found;
}

// Each list item's first bold run: "Download", "Whole Log", ...
std::vector<std::string> toolbarCommandsInTheHelp()
{
    std::vector<std::string> commands;
    for (const RichText::Paragraph& paragraph : section("The toolbar"))
        if (paragraph.list && !paragraph.runs.empty() && paragraph.runs.front().format.bold)
            commands.push_back(paragraph.runs.front().text);
    return commands;
}

// Every "kilvar-tool NAME" of the section.
std::set<std::string> toolCommandsInTheHelp()
{
    std::set<std::string> commands;
    const std::regex command(R"(kilvar-tool ([a-z][a-z-]*))");
    for (const RichText::Paragraph& paragraph : section("The command-line companion")) {
        const std::string text = paragraph.text();
        for (auto it = std::sregex_iterator(text.begin(), text.end(), command); it != std::sregex_iterator();
             ++it)
            commands.insert((*it)[1]);
    }
    return commands;
}

// The commands `kilvar-tool help` lists, one per line after two blanks.
std::set<std::string> toolCommands()
{
    const ProgramRun run = runProgram({KILVAR_BUILD_DIR "/tools/kilvar-tool", "help"}, {}, KILVAR_BUILD_DIR);
    std::set<std::string> commands;
    const std::regex line(R"(\n  ([a-z][a-z-]*))");
    for (auto it = std::sregex_iterator(run.err.begin(), run.err.end(), line); it != std::sregex_iterator();
         ++it)
        commands.insert((*it)[1]);
    EXPECT_GT(commands.size(), 5U) << run.err;
    return commands;
}

TEST(HelpContentsTest, TheToolbarListHoldsEveryToolbarCommandInItsOrder)
{
    TempFolder folder;
    setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    ScriptedPrompter prompter;
    NoWaiter waiter;
    DownloadManager store;
    {
        MainWindow window(
            MainWindow::Options{&prompter, std::make_unique<HotPlugMonitor>(), &waiter, &store});
        std::vector<std::string> toolbar;
        for (const QToolBar* bar : window.findChildren<QToolBar*>())
            for (const QAction* action : bar->actions())
                if (!action->isSeparator() && action->isVisible())
                    toolbar.push_back(action->text().toStdString());
        EXPECT_EQ(toolbarCommandsInTheHelp(), toolbar);
    }
    unsetenv("XDG_DATA_HOME");
}

TEST(HelpContentsTest, TheCommandLineSectionNamesEveryKilvarToolCommand)
{
    EXPECT_EQ(toolCommandsInTheHelp(), toolCommands());
}

}  // namespace
}  // namespace kilvar::test

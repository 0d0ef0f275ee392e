/*
 * Tests HelpWindow::showHelp, which reads the help documents from a program folder's Help
 * directory or from an installed share/kilvar/Help, and either returns a new top-level window or
 * shows one message and returns null. Each test builds its own program folder from the shipped
 * documents, leaving one out or replacing it to trigger the missing and oversized cases. The
 * working directory is a temporary folder, so the manufacturing marker exists only where a test
 * writes it. The manufacturing tab is shown only when the marker is present. Help windows are
 * deleted in TearDown because nothing owns them.
 */
#include "help/ui/HelpWindow.h"

#include "device/ManufacturingSettings.h"
#include "help/HelpFiles.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WorkingDirectory.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextList>

#include <gtest/gtest.h>

#include <memory>

namespace kilvar::test {
namespace {

const std::filesystem::path sourceFolder = KILVAR_SOURCE_DIR;

class HelpWindowTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->objectName() == QStringLiteral("TFormHelp"))
                delete window;
    }

    // A program folder with the shipped help documents beside it, all but the one left out.
    std::filesystem::path programFolderWithout(std::string_view missing = {})
    {
        // Every shipped document is copied except one whose name equals missing.
        const std::filesystem::path program = folder / "program";
        std::filesystem::create_directories(program / "Help");
        for (const HelpDocument& document : helpDocuments)
            if (document.fileName != missing)
                std::filesystem::copy_file(sourceFolder / "Help" / document.fileName,
                                           program / "Help" / document.fileName);
        return program;
    }

    static int helpWindows()
    {
        int count = 0;
        for (const QWidget* window : QApplication::topLevelWidgets())
            count += window->objectName() == QStringLiteral("TFormHelp") && window->isVisible();
        return count;
    }

    static QStringList visibleTabs(const HelpWindow& window)
    {
        QStringList tabs;
        for (int i = 0; i < window.pages()->count(); ++i)
            if (window.pages()->isTabVisible(i))
                tabs << window.pages()->tabText(i);
        return tabs;
    }

    TempFolder folder;
    WorkingDirectory workingDirectory{folder.path()};
    ScriptedPrompter prompter;
};

TEST_F(HelpWindowTest, OpensOnTheCoverWithEveryDocumentAndNoManufacturingTabWithoutTheMarker)
{
    HelpWindow* window = HelpWindow::showHelp(prompter, programFolderWithout());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(prompter.calls().empty());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Kilvar Log Help"));
    EXPECT_EQ(window->size(), QSize(997, 669));
    EXPECT_EQ(window->pages()->currentIndex(), 0);
    EXPECT_EQ(window->pages()->tabText(0), QStringLiteral("Cover"));
    EXPECT_EQ(visibleTabs(*window),
              (QStringList{QStringLiteral("Cover"), QStringLiteral("Introduction"),
                           QStringLiteral("Settings"), QStringLiteral("Troubleshooting")}));
    // The manufacturing document is loaded even while its tab is hidden.
    EXPECT_FALSE(window->document(manufacturingHelpIndex)->toPlainText().isEmpty())
        << "the manufacturing document is read even while its tab is hidden";

    const QImage cover = window->pages()->widget(0)->grab().toImage();
    EXPECT_EQ(cover.size(), window->pages()->widget(0)->size());
    // Comparing a pixel near the top with one near the bottom shows that the cover image was
    // actually drawn.
    EXPECT_NE(cover.pixel(cover.width() / 2, 10), cover.pixel(cover.width() / 2, cover.height() - 10))
        << "the cover picture, sky above and land below";
}

TEST_F(HelpWindowTest, TheMarkerFileShowsTheManufacturingTab)
{
    writeBytes(folder / std::string(manufacturingMarker), "");
    HelpWindow* window = HelpWindow::showHelp(prompter, programFolderWithout());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(visibleTabs(*window).last(), QStringLiteral("Manufacture Settings"));
    EXPECT_EQ(window->pages()->currentIndex(), 0);
}

TEST_F(HelpWindowTest, AMissingDocumentGivesOneMessageNamingItAndNoWindow)
{
    const std::filesystem::path program = programFolderWithout("Kilvar Settings.rtf");
    // Reading stops at the missing file; the message joins the path and "does not exist." with no
    // space, and the comparison is exact.
    EXPECT_EQ(HelpWindow::showHelp(prompter, program), nullptr);
    EXPECT_EQ(prompter.texts(),
              QStringList{QStringLiteral("Could not read the File: ") +
                          QString::fromStdString((program / "Help" / "Kilvar Settings.rtf").string()) +
                          QStringLiteral("does not exist.")});
    EXPECT_EQ(helpWindows(), 0);
}

TEST_F(HelpWindowTest, EveryUseOpensAnotherWindow)
{
    const std::filesystem::path program = programFolderWithout();
    HelpWindow* first = HelpWindow::showHelp(prompter, program);
    HelpWindow* second = HelpWindow::showHelp(prompter, program);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(helpWindows(), 2);
}

// Escape and Ctrl+W close the window they are pressed in; "About Kilvar Log" beside the tabs asks
// for the program's about box.
TEST_F(HelpWindowTest, EscapeAndCtrlWCloseItAndAboutIsAtHand)
{
    const std::filesystem::path program = programFolderWithout();
    // A new window is opened for each key combination. It is activated and waited on so that the
    // key reaches it, and events are processed so that the close takes effect before the windows
    // are counted.
    for (const QKeyCombination keys : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        HelpWindow* window = HelpWindow::showHelp(prompter, program);
        ASSERT_NE(window, nullptr);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, keys.key(), keys.keyboardModifiers());
        QCoreApplication::processEvents();
        EXPECT_EQ(helpWindows(), 0) << QKeySequence(keys).toString().toStdString();
    }

    HelpWindow* window = HelpWindow::showHelp(prompter, program);
    ASSERT_NE(window, nullptr);
    QSignalSpy about(window, &HelpWindow::aboutRequested);
    auto* button = window->findChild<QPushButton*>(QStringLiteral("aboutButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("&About Kilvar Log"));
    button->click();
    EXPECT_EQ(about.size(), 1);
}

TEST_F(HelpWindowTest, AnInstalledProgramFindsTheDocumentsInItsDataFolder)
{
    const std::filesystem::path prefix = folder / "usr";
    std::filesystem::create_directories(prefix / "bin");
    std::filesystem::create_directories(prefix / "share" / "kilvar");
    std::filesystem::copy(sourceFolder / "Help", prefix / "share" / "kilvar" / "Help");
    // From prefix/bin the help folder resolves to prefix/share/kilvar/Help, so an installed layout
    // needs no Help folder beside the binary.
    EXPECT_EQ(helpFolder(prefix / "bin"), prefix / "share" / "kilvar" / "Help");
    EXPECT_NE(HelpWindow::showHelp(prompter, prefix / "bin"), nullptr);
    EXPECT_TRUE(prompter.calls().empty());

    // Once the data folder is gone, the message names Kilvar Operation.rtf under the installed
    // path, since that is the document that failed to load.
    std::filesystem::remove_all(prefix / "share");
    EXPECT_EQ(HelpWindow::showHelp(prompter, prefix / "bin"), nullptr);
    EXPECT_EQ(
        prompter.texts(),
        QStringList{QStringLiteral("Could not read the File: ") +
                    QString::fromStdString((prefix / "share/kilvar/Help/Kilvar Operation.rtf").string()) +
                    QStringLiteral("does not exist.")})
        << "the message names the installed path that was tried";
}

TEST_F(HelpWindowTest, AHelpFileTooLargeToBeOneGivesItsMessageAndNoWindow)
{
    const std::filesystem::path program = programFolderWithout("Kilvar Troubleshooting.rtf");
    const std::filesystem::path large = program / "Help" / "Kilvar Troubleshooting.rtf";
    // The 7-character "{\rtf1 " prefix and the closing brace make the file maxHelpFileSize + 8
    // bytes, just over the limit. Its message is the path alone, with no "does not exist.".
    writeBytes(large, "{\\rtf1 " + std::string(maxHelpFileSize, 'x') + "}");
    EXPECT_EQ(HelpWindow::showHelp(prompter, program), nullptr);
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Could not read the File: ") +
                                            QString::fromStdString(large.string())});
    EXPECT_EQ(helpWindows(), 0);
}

TEST(HelpDocumentsTest, TheShippedDocumentsAreRichTextWithHeadingsListsAndNoMarkupShown)
{
    ScriptedPrompter prompter;
    // The window is built directly on the source folder and loadHelpPages is called without
    // showing it, so every shipped document is parsed. Each must start with {\rtf1, give more than
    // 3000 characters with no RTF markup leaking through, and have more than three list items and
    // more than three blocks that start in bold.
    HelpWindow window(prompter, sourceFolder);
    ASSERT_TRUE(window.loadHelpPages());
    for (std::size_t index = 0; index < helpDocuments.size(); ++index) {
        SCOPED_TRACE(std::string(helpDocuments[index].fileName));
        EXPECT_TRUE(readBytes(sourceFolder / "Help" / helpDocuments[index].fileName).starts_with("{\\rtf1"));
        const QTextDocument& text = *window.document(index)->document();
        const QString plain = text.toPlainText();
        EXPECT_GT(plain.size(), 3000);
        for (const char* markup : {"\\", "{", "}", "rtf1", "Arial", "pntext", "~~", "**"})
            EXPECT_FALSE(plain.contains(QString::fromLatin1(markup))) << markup;
        int listItems = 0;
        int boldStarts = 0;
        for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
            listItems += block.textList() != nullptr;
            boldStarts +=
                !block.text().isEmpty() && block.begin().fragment().charFormat().fontWeight() >= QFont::Bold;
        }
        EXPECT_GT(listItems, 3);
        EXPECT_GT(boldStarts, 3) << "headings";
    }
}

}  // namespace
}  // namespace kilvar::test

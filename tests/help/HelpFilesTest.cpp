/*
 * Tests checkHelpFile, which returns nothing for a readable help file or a problem message naming
 * the path, and readHelpFile, which returns that problem together with the file's bytes. Messages
 * are compared whole, so each expected string must match the produced wording exactly, character
 * for character.
 */
#include "help/HelpFiles.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace kilvar::test {
namespace {

class HelpFilesTest : public ::testing::Test {
protected:
    // Each test gets a fresh TempFolder from the fixture.
    TempFolder folder;
};

TEST_F(HelpFilesTest, HelpFilesThatCannotBeReadAreNamedWithTheReason)
{
    std::filesystem::create_directories(folder / "folder.rtf");
    writeBytes(folder / "help.rtf", "{\\rtf1 Help\\par}");
    // A 300-character folder name is longer than common file systems allow for one name, so the
    // check fails with the system's reason appended rather than as a plain missing file.
    const std::filesystem::path tooLong = folder / std::string(300, 'x') / "help.rtf";
    const std::string prefix = "Could not read the File: ";
    EXPECT_EQ(checkHelpFile(folder / "help.rtf"), std::nullopt);
    EXPECT_EQ(checkHelpFile(folder / "missing.rtf"),
              prefix + (folder / "missing.rtf").string() + "does not exist.");
    // A folder exists but cannot be read as a file, and its message carries no reason after the
    // path.
    EXPECT_EQ(checkHelpFile(folder / "folder.rtf"), prefix + (folder / "folder.rtf").string());
    EXPECT_EQ(checkHelpFile(tooLong), prefix + tooLong.string() + "does not exist. File name too long");
}

TEST_F(HelpFilesTest, AFileLargerThanAnyHelpDocumentIsNotRead)
{
    const std::filesystem::path atLimit = folder / "at-limit.rtf";
    const std::filesystem::path over = folder / "over.rtf";
    // maxHelpFileSize is an inclusive bound: a file of exactly that many bytes is read whole,
    // while one byte more is refused outright and returns no bytes at all.
    writeBytes(atLimit, std::string(maxHelpFileSize, 'x'));
    writeBytes(over, std::string(maxHelpFileSize + 1, 'x'));

    EXPECT_EQ(readHelpFile(atLimit).problem, std::nullopt);
    EXPECT_EQ(readHelpFile(atLimit).bytes.size(), maxHelpFileSize);
    const HelpFileText refused = readHelpFile(over);
    EXPECT_EQ(refused.problem, "Could not read the File: " + over.string());
    EXPECT_TRUE(refused.bytes.empty());
}

TEST_F(HelpFilesTest, AHelpFileIsReadAsItStands)
{
    // The bytes come back untouched, because reading does not parse the RTF.
    writeBytes(folder / "help.rtf", "{\\rtf1 Help\\par}");
    const HelpFileText text = readHelpFile(folder / "help.rtf");
    EXPECT_EQ(text.problem, std::nullopt);
    EXPECT_EQ(text.bytes, "{\\rtf1 Help\\par}");
    EXPECT_EQ(readHelpFile(folder / "missing.rtf").problem,
              "Could not read the File: " + (folder / "missing.rtf").string() + "does not exist.");
}

}  // namespace
}  // namespace kilvar::test

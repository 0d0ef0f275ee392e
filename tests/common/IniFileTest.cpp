/*
 * Checks an INI model that keeps sections and keys in first-written order, matches names without
 * regard to case, and writes CRLF lines with a blank line between sections. It reads numbers,
 * booleans and strings back with defaults. Text parsed from a loose file and written again must
 * read back to itself, and load and save are exercised in a temporary folder.
 */
#include "common/IniFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace kilvar {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

TEST(IniFile, WritesSectionsAndKeysInOrderWithCrLf)
{
    IniFile ini;
    ini.writeString("App", "Bld", "1.0.0.1");
    ini.writeBool("Car", "Personal", false);
    ini.writeString("Car", "Car_0", "1. FORD_48210_Mile");
    ini.writeInteger("MapView", "GMTOffset", 4);
    // CarCnt joins the existing Car section rather than going to the end of the file, and the
    // false boolean is written as 0.
    ini.writeInteger("Car", "CarCnt", -1);
    ini.writeString("app", "BLD", "2.0");  // replaces in place, keeps the first spelling
    EXPECT_EQ(ini.text(), "[App]\r\nBld=2.0\r\n"
                          "\r\n"
                          "[Car]\r\nPersonal=0\r\nCar_0=1. FORD_48210_Mile\r\nCarCnt=-1\r\n"
                          "\r\n"
                          "[MapView]\r\nGMTOffset=4\r\n");
}

TEST(IniFile, ValuesStandAsTheyAreWithoutQuoting)
{
    IniFile ini;
    ini.writeString("S", "Quoted", "\"a\" = 'b'; c");
    ini.writeString("S", "Path", "C:\\Users\\x");
    ini.writeString("S", "Broken", "two\r\nlines");
    // Values are written verbatim with no quoting or escaping. A CR LF inside a value becomes two
    // spaces, so the value stays on one line.
    EXPECT_EQ(ini.text(), "[S]\r\nQuoted=\"a\" = 'b'; c\r\nPath=C:\\Users\\x\r\nBroken=two  lines\r\n");
    const IniFile back = IniFile::parse(ini.text());
    EXPECT_EQ(back.readString("S", "Quoted", ""), "\"a\" = 'b'; c");
    EXPECT_EQ(back.readString("S", "Path", ""), "C:\\Users\\x");
    EXPECT_EQ(back.text(), ini.text());
}

TEST(IniFile, ReadsNumbersWithDefaults)
{
    // readInteger trims spaces and accepts 0x hex and a minus sign. It falls back to the default
    // for text, empty values, decimals and values beyond 32 bits, such as Big=4294967296.
    const IniFile ini = IniFile::parse("[PrintReport]\nSummary=1\nDetail = 0 \nSI=abc\nHex=0x1F\n"
                                       "Neg=-3\nBig=4294967296\nEmpty=\nFloat=1.5\n");
    const struct {
        const char* key;
        std::int32_t expected;
    } cases[] = {
        {"Summary", 1}, {"summary", 1}, {"Detail", 0}, {"SI", 7},    {"Hex", 31},
        {"Neg", -3},    {"Big", 7},     {"Empty", 7},  {"Float", 7}, {"Missing", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ini.readInteger("PrintReport", c.key, 7), c.expected) << c.key;
    EXPECT_EQ(ini.readInteger("NoSection", "Summary", 4), 4);
    EXPECT_TRUE(ini.readBool("PRINTREPORT", "Summary", false));
    EXPECT_FALSE(ini.readBool("PrintReport", "Detail", true));
    EXPECT_TRUE(ini.readBool("PrintReport", "Missing", true));
    EXPECT_EQ(ini.readString("PrintReport", "Missing", "dflt"), "dflt");
    // A key that is present with an empty value yields the empty string, not the default.
    EXPECT_EQ(ini.readString("PrintReport", "Empty", "dflt"), "");
}

TEST(IniFile, ParsesLooseFilesAndKeepsTheirOrder)
{
    // Neither the first line nor the key before any header shows up in a listed section, and the
    // line without '=' is skipped. Header names are trimmed, and [b] merges into the earlier [ B
    // ].
    const IniFile ini = IniFile::parse("\xEF\xBB\xBF; a comment\r\n"
                                       "orphan=1\r\n"
                                       "[ B ]\r\n"
                                       "z=1\r\n"
                                       "junk line\r\n"
                                       "a=2\r\n"
                                       "z=3\r\n"
                                       "[A]\r\n"
                                       "[b]\r\n"
                                       "m=4");
    EXPECT_EQ(ini.sectionNames(), (std::vector<std::string>{"B", "A"}));
    // A repeated key is listed once, in the place where it first appeared.
    EXPECT_EQ(ini.keyNames("b"), (std::vector<std::string>{"z", "a", "m"}));
    EXPECT_EQ(ini.readInteger("B", "z", 0), 1);  // the first of two equal keys counts
    EXPECT_TRUE(ini.sectionExists("a"));
    EXPECT_FALSE(ini.keyExists("A", "z"));
    EXPECT_TRUE(ini.keyExists("B", "M"));
}

// Stray carriage returns inside lines: what is written must read back to the same file.
TEST(IniFile, WrittenTextReadsBackToItself)
{
    for (const char* text : {"[\rMapView]\r\nGMTOffset=4\r\n", "[Ca\ro]0\n[Ca\ro]\r\nP=1\r\n",
                             "[App]\r\n\r\r[\rC\rCar]\r[MapVa=0\r\nCart=1\r\n", "[A]\nk\rey=v\ral\r\n"}) {
        const std::string written = IniFile::parse(text).text();
        // Parsing then writing must reach a fixed point after one pass: the first rewrite may
        // change the text, but the second must not.
        EXPECT_EQ(IniFile::parse(written).text(), written) << written;
    }
    // In a header, the leading CR is dropped and the inner one reads as a space, giving C Car. The
    // unterminated bracket that follows yields no MapVa section.
    EXPECT_EQ(IniFile::parse("[App]\r\n\r\r[\rC\rCar]\r[MapVa=0\r\n").sectionNames(),
              (std::vector<std::string>{"App", "C Car"}));
}

TEST(IniFile, ErasedSectionComesBackAtTheEnd)
{
    IniFile ini =
        IniFile::parse("[App]\r\nBld=1\r\n\r\n[Car]\r\nCar_0=x\r\nCar_1=y\r\n\r\n[MapView]\r\nWork=1\r\n");
    // Erasing matches the name without regard to case. Writing that name again appends a new
    // section at the end, without its old position or keys.
    ini.eraseSection("car");
    EXPECT_FALSE(ini.sectionExists("Car"));
    ini.writeInteger("Car", "CarCnt", 0);
    EXPECT_EQ(ini.text(), "[App]\r\nBld=1\r\n\r\n[MapView]\r\nWork=1\r\n\r\n[Car]\r\nCarCnt=0\r\n");
}

TEST(IniFile, SavesAndLoadsFiles)
{
    TempFolder folder;
    const auto path = folder / "12345.cfg";
    EXPECT_EQ(IniFile::load(path).text(), "");  // a missing file reads as empty
    std::filesystem::create_directories(folder / "folder.cfg");
    EXPECT_EQ(IniFile::load(folder / "folder.cfg").text(), "");  // so does a folder in its place

    IniFile ini;
    ini.writeString("App", "Bld", "1.0.0.1");
    ini.writeString("Car", "Car_0", "1. Citro\u00EBn_10_Km");
    // save reports whether the file was written. The bytes on disk equal text(), and saving fails
    // when the parent folder does not exist.
    ASSERT_TRUE(ini.save(path));
    EXPECT_EQ(readBytes(path), ini.text());
    EXPECT_EQ(IniFile::load(path).text(), ini.text());

    EXPECT_FALSE(ini.save(folder / "missing" / "x.cfg"));
}

TEST(IniFile, LoadsWindows1252Files)
{
    TempFolder folder;
    const auto path = folder / "old.cfg";
    // A single byte that is not valid UTF-8 is read as Windows-1252 and comes back in UTF-8 form.
    writeBytes(path, "[Car]\r\nCar_0=1. Citro\xEBn_10_Km\r\n");
    EXPECT_EQ(IniFile::load(path).readString("Car", "Car_0", ""), "1. Citro\u00EBn_10_Km");
}

}  // namespace
}  // namespace kilvar

// kilvar-tool without Qt: the program links none of Qt's libraries, and loads the module of the
// commands that need Qt (report, export) only for them, found from the program's own location,
// beside it or in lib/kilvar beside its bin folder. Without a usable module those commands say so
// and exit 69; the others work on.

#include "tests/support/ToolProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kilvar {
namespace {

using test::ProgramRun;

const std::filesystem::path builtTool = KILVAR_BUILD_DIR "/tools/kilvar-tool";
const std::filesystem::path builtModule = KILVAR_BUILD_DIR "/tools/kilvar-tool-qt.so";

TEST(QtModuleToolTest, ProgramLinksNoQtLibrary)
{
    test::TempFolder folder;
    // The dynamic loader lists what the program needs and stops, as ldd has it do.
    const ProgramRun listed = test::runProgram({builtTool.string()}, {{"LD_TRACE_LOADED_OBJECTS", "1"}}, folder.path());
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("libc.so"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("libQt"), std::string::npos) << listed.out;
}

// A copy of the program in <folder>/bin, as an installation or a moved build would place it.
class QtModuleLayoutTest : public ::testing::Test {
protected:
    QtModuleLayoutTest()
    {
        std::filesystem::create_directories(folder / "bin");
        std::filesystem::copy_file(builtTool, program());
        test::writeBytes(dataFile(), "");
    }

    std::filesystem::path program() const { return folder / "bin" / "kilvar-tool"; }
    std::filesystem::path beside() const { return folder / "bin" / "kilvar-tool-qt.so"; }
    std::filesystem::path installed() const { return folder / "lib" / "kilvar" / "kilvar-tool-qt.so"; }
    std::filesystem::path dataFile() const { return folder / "12345.dat"; }

    ProgramRun run(const std::filesystem::path& tool, const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> words{tool.string()};
        words.insert(words.end(), arguments.begin(), arguments.end());
        return test::runProgram(words, {{"XDG_DATA_HOME", folder.path().string()}}, folder.path());
    }

    static std::string cannotLoad(const std::string& command, const std::filesystem::path& module)
    {
        return "kilvar-tool " + command + ": the module " + module.string() + " could not be loaded: ";
    }

    test::TempFolder folder;
};

TEST_F(QtModuleLayoutTest, MissingOrDamagedModuleIsNamedWithTheLoadersReason)
{
    struct Case {
        const char* name;
        const char* moduleBytes;  // written beside the program; none when null
        std::vector<std::string> arguments;
        std::filesystem::path module;  // the one the message names
        const char* reason;
    };
    const Case cases[] = {
        {"no module anywhere", nullptr, {"report", dataFile().string(), "--text"}, installed(),
         "No such file or directory"},
        {"a damaged module beside the program", "not a module", {"export", dataFile().string()},
         beside(), "file too short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(beside());
        if (c.moduleBytes)
            test::writeBytes(beside(), c.moduleBytes);
        const ProgramRun done = run(program(), c.arguments);
        EXPECT_EQ(done.exitCode, 69);
        EXPECT_EQ(done.out, "");
        const std::string expected = cannotLoad(c.arguments.front(), c.module);
        EXPECT_EQ(done.err.substr(0, expected.size()), expected) << done.err;
        EXPECT_NE(done.err.find(c.reason), std::string::npos) << done.err;
        EXPECT_NE(done.err.find("\nReinstall Kilvar Log"), std::string::npos) << done.err;
    }
}

TEST_F(QtModuleLayoutTest, OtherCommandsNeverLoadTheModule)
{
    test::writeBytes(beside(), "not a module");
    const ProgramRun trips = run(program(), {"trips", dataFile().string()});
    EXPECT_EQ(trips.exitCode, 0) << trips.err;
    EXPECT_EQ(trips.err, "");
    const ProgramRun csv = run(program(), {"csv", dataFile().string(), "--out", (folder / "trips.csv").string()});
    EXPECT_EQ(csv.exitCode, 0) << csv.err;
    EXPECT_EQ(csv.out, "trips written: 0\n");
    const ProgramRun help = run(program(), {"help"});
    EXPECT_EQ(help.exitCode, 64);
    EXPECT_NE(help.err.find("  report DATAFILE"), std::string::npos) << help.err;
    EXPECT_NE(help.err.find("  export DATAFILE"), std::string::npos) << help.err;
}

// The module runs the command when it is where an installation puts it, and when the program is
// started through a link from elsewhere: a missing data file is the command's own answer.
TEST_F(QtModuleLayoutTest, ModuleIsFoundFromTheProgramsOwnLocation)
{
    std::filesystem::create_directories(installed().parent_path());
    std::filesystem::copy_file(builtModule, installed());
    std::filesystem::create_directories(folder / "link");
    std::filesystem::create_symlink(builtTool, folder / "link" / "kilvar-tool");
    const std::filesystem::path missing = folder / "missing.dat";
    for (const std::filesystem::path& tool : {program(), folder / "link" / "kilvar-tool"}) {
        SCOPED_TRACE(tool.string());
        const ProgramRun done = run(tool, {"report", missing.string(), "--text"});
        EXPECT_EQ(done.exitCode, 4);
        EXPECT_EQ(done.err, "kilvar-tool: " + missing.string() + ": no such data file\n");
    }
}

}  // namespace
}  // namespace kilvar

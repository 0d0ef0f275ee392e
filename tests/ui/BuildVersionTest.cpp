#include "shell/ui/BuildVersion.h"

#include <gtest/gtest.h>

namespace kilvar {
namespace {

struct VersionCase {
    const char* name;
    const char* fileVersion;
    const char* buildDate;
    const char* text;
    const char* buildNumber;
};

class BuildVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(BuildVersionTest, MajorDateDigitsAndBuildNumber)
{
    // Starting from "stale" shows that each call overwrites the out parameter, down to an empty
    // string when there is no fourth part.
    std::string buildNumber = "stale";
    EXPECT_EQ(buildVersionText(GetParam().fileVersion, GetParam().buildDate, buildNumber), GetParam().text);
    EXPECT_EQ(buildNumber, GetParam().buildNumber);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, BuildVersionTest,
    ::testing::Values(VersionCase{"MajorDateAndBuild", "1.0.0.7", "Feb 15 2014", "1.140215.7", "7"},
                      VersionCase{"DayPaddedWithABlank", "1.0.0.1", "Jan  3 2025", "1.250103.1", "1"},
                      VersionCase{"UnknownMonthIsJanuary", "2.1.0.12", "Xyz 30 2019", "2.190130.12", "12"},
                      VersionCase{"LowerCaseMonth", "1.0.0.7", "dec 31 2009", "1.091231.7", "7"},
                      VersionCase{"TwoPartVersionHasNoBuild", "3.5", "Sep  9 2023", "3.230909.", ""},
                      VersionCase{"EmptyVersion", "", "Oct 10 2010", ".101010.", ""}),
    [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kilvar

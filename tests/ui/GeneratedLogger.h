#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kilvar::test {

// Writes an image of a logger with the given serial number and days of drives with
// kilvar-sim-gen; returns how many trips the drives are meant to give.
inline int generateLogger(const std::filesystem::path& image, const std::filesystem::path& listing,
                          int serial, int days)
{
    const std::string command = std::string(KILVAR_BUILD_DIR) + "/sim/kilvar-sim-gen --serial " +
                                std::to_string(serial) + " --days " + std::to_string(days) +
                                " --seed 3 --out '" + image.string() + "' --listing '" + listing.string() +
                                "' > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(listing);
    int trips = 0;
    for (std::string line; std::getline(in, line);)
        trips += line.empty() || line.front() == '#' ? 0 : 1;
    return trips;
}

}  // namespace kilvar::test

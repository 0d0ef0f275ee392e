#pragma once

#include "common/Waiter.h"
#include "device/BasicSettings.h"
#include "device/Car.h"
#include "device/DeviceConnection.h"
#include "device/ExceptionInterval.h"
#include "sim/logger/SimLogger.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kilvar::test {

using std::chrono::milliseconds;

class RecordingWaiter final : public Waiter {
public:
    void wait(milliseconds duration) override { waits.push_back(duration); }
    std::vector<milliseconds> waits;
};

using Bytes = std::vector<std::uint8_t>;

// A logger with a fresh, fully erased image on the simulated bus, and a connection to it that does
// not sleep.
class SimLoggerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        folder_ = std::filesystem::temp_directory_path() /
                  ("kilvar-device-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(folder_);
        image_ = folder_ / "logger.img";
        ASSERT_TRUE(sim().attach(image_).ok());
        sim().clearFaults();
        sim().resetRecords();
    }

    void TearDown() override
    {
        connection.close();
        sim().detach();
        sim().clearFaults();
        sim().resetRecords();
        std::filesystem::remove_all(folder_);
    }

    static sim::SimLogger& sim() { return sim::SimLogger::instance(); }

    // Opens, then forgets the traffic and pauses of the open.
    void openConnection()
    {
        ASSERT_TRUE(connection.open());
        waiter.waits.clear();
        sim().resetRecords();
    }

    void addFaults(std::string_view script) { ASSERT_TRUE(sim().addFaults(script).ok()) << script; }

    // The sector straight from the image file, at ((block * 64 + page) * 4 + sector) * 512;
    // past the end of the file the flash is erased.
    Bytes imageSector(int block, int page, int sector) const
    {
        Bytes bytes(512, 0xFF);
        std::ifstream file(image_, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(((block * 64 + page) * 4 + sector) * 512));
        file.read(reinterpret_cast<char*>(bytes.data()), 512);
        return bytes;
    }

    std::uintmax_t imageSize() const { return std::filesystem::file_size(image_); }

    RecordingWaiter waiter;
    DeviceConnection connection{DeviceConnection::vendorKilvar, DeviceConnection::productLogger, waiter};
    std::filesystem::path folder_;
    std::filesystem::path image_;
};

inline Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t length)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
}

template <typename Container> Bytes toBytes(const Container& container)
{
    return Bytes(container.begin(), container.end());
}

}  // namespace kilvar::test

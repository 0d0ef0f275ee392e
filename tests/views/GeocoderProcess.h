/*
 * Starts the geocoder simulator with --port 0 and reads the port it chose from the first line of
 * its standard output through a pipe; port and hostText then expose that port. Each instance has
 * the simulator log requests to its own file, named after the process id and a counter, which
 * requestLines reads back line by line. The destructor sends SIGTERM, waits for the child and
 * deletes the log. Copying is deleted so that one object owns each child.
 */
#pragma once

// Runs build/sim/kilvar-geocoder on a free loopback port for the length of a test.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace kilvar::test {

class GeocoderProcess {
public:
    // `options` go to the service as they stand ("--tls", certificate, key).
    explicit GeocoderProcess(const std::string& fault = "none", const std::vector<std::string>& options = {})
        : logPath_(std::filesystem::temp_directory_path() / ("kilvar-geocoder-" + std::to_string(::getpid()) +
                                                             "-" + std::to_string(nextNumber()) + ".log"))
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, and the read end is closed in
        // the child.
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        const std::string program = std::string(KILVAR_BUILD_DIR) + "/sim/kilvar-geocoder";
        const std::string log = logPath_.string();
        std::vector<std::string> arguments{program, "--port", "0", "--fault", fault, "--log", log};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        // posix_spawn returns an error number rather than setting errno. The argv pointers refer
        // into arguments, which lives until after the call.
        const int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        if (spawned != 0) {
            ::close(pipeFds[0]);
            throw std::runtime_error("cannot start " + program);
        }
        port_ = readPort(pipeFds[0]);
        ::close(pipeFds[0]);
        // The destructor does not run when the constructor throws, so stop is called here to end
        // the child.
        if (port_ == 0) {
            stop();
            throw std::runtime_error("kilvar-geocoder printed no port");
        }
    }

    ~GeocoderProcess()
    {
        stop();
        std::error_code ignored;
        std::filesystem::remove(logPath_, ignored);
    }

    GeocoderProcess(const GeocoderProcess&) = delete;
    GeocoderProcess& operator=(const GeocoderProcess&) = delete;

    std::uint16_t port() const { return port_; }
    std::string hostText() const { return "127.0.0.1:" + std::to_string(port_); }

    std::vector<std::string> requestLines() const
    {
        std::vector<std::string> lines;
        std::ifstream log(logPath_, std::ios::binary);
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

private:
    static int nextNumber()
    {
        // A static atomic counter keeps log names apart for instances made in the same process,
        // even on different threads.
        static std::atomic<int> number{0};
        return ++number;
    }

    static std::uint16_t readPort(int fd)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Collects output until a newline arrives or 20 seconds pass, polling in 100 ms slices. A
        // read that gives zero or less means end of file or an error, and it ends the wait.
        while (text.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            pollfd entry{fd, POLLIN, 0};
            if (::poll(&entry, 1, 100) <= 0)
                continue;
            char buffer[64];
            const ssize_t count = ::read(fd, buffer, sizeof buffer);
            if (count <= 0)
                break;
            text.append(buffer, static_cast<std::size_t>(count));
        }
        try {
            // stoi takes the leading digits, so "41234\n" gives 41234. Text without digits makes
            // it throw, which maps to 0, the value the constructor treats as failure.
            return static_cast<std::uint16_t>(std::stoi(text));
        } catch (const std::exception&) {
            return 0;
        }
    }

    void stop()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        // waitpid is retried while a signal interrupts it, so the child is reaped. pid_ then goes
        // back to 0 so that a second stop does nothing.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
    }

    std::filesystem::path logPath_;
    pid_t pid_ = 0;
    std::uint16_t port_ = 0;
};

}  // namespace kilvar::test

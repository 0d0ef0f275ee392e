#pragma once

// Starting kilvar-tool and the simulator programs from tests: with the simulated logger in front
// of libusb, a private data folder, and the sanitizer runtime told not to mind the preload.

#include "tests/support/TempFolder.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace kilvar::test {

struct ProgramRun {
    int exitCode = -1;  // 128 + signal when the program was killed
    std::string out;
    std::string err;
};

// One program started with the current environment plus `overrides` (an empty value removes the
// variable), its standard output and error going to files in `folder`.
class ToolProcess {
public:
    ToolProcess(const std::vector<std::string>& arguments,
                const std::map<std::string, std::string>& overrides, const std::filesystem::path& folder)
        : out_(folder / "out.txt"), err_(folder / "err.txt")
    {
        std::map<std::string, std::string> variables;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const auto equals = text.find('=');
            if (equals != std::string::npos)
                variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
        for (const auto& [name, value] : overrides) {
            if (value.empty())
                variables.erase(name);
            else
                variables[name] = value;
        }
        std::vector<std::string> environment;
        for (const auto& [name, value] : variables)
            environment.push_back(name + "=" + value);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~ToolProcess()
    {
        if (pid_ > 0 && !finished_) {
            ::kill(pid_, SIGKILL);
            wait();
        }
    }

    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int number) const { ::kill(pid_, number); }

    ProgramRun wait()
    {
        if (pid_ > 0 && !finished_)
            ::waitpid(pid_, &status_, 0);
        finished_ = true;
        const int code = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
        return {code, readBytes(out_), readBytes(err_)};
    }

    // Waits until the program's standard error holds the text: false when the program ends first
    // or a minute passes.
    bool awaitError(std::string_view text)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < deadline) {
            if (readBytes(err_).find(text) != std::string::npos)
                return true;
            if (finished_ || (pid_ > 0 && ::waitpid(pid_, &status_, WNOHANG) == pid_)) {
                finished_ = true;
                return readBytes(err_).find(text) != std::string::npos;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
    int status_ = 0;
    bool finished_ = false;
};

// Runs a program to its end; see ToolProcess.
inline ProgramRun runProgram(const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& overrides,
                             const std::filesystem::path& folder)
{
    ToolProcess process(arguments, overrides, folder);
    return process.wait();
}

// The id of a process that has ended, as a program stopped midway leaves it in its file names.
inline pid_t endedProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// "read-sector 0 0 0" as its words.
inline std::vector<std::string> splitArguments(const std::string& text)
{
    std::istringstream words(text);
    return {std::istream_iterator<std::string>(words), std::istream_iterator<std::string>()};
}

// The environment that puts the simulated logger (the image, or none) in front of libusb.
// The program's own pauses (a second after opening the logger, a second before the download)
// take a hundredth of their time.
inline std::map<std::string, std::string> simulatedLogger(const std::string& buildDir,
                                                          const std::filesystem::path& image,
                                                          const std::string& faults = {},
                                                          const std::string& latencyUs = {})
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {
        {"LD_PRELOAD", buildDir + "/sim/libkilvar-usbsim.so"},
        {"KILVAR_SIM_IMAGE", image.string()},
        {"KILVAR_SIM_FAULTS", faults},
        {"KILVAR_SIM_LATENCY_US", latencyUs},
        {"KILVAR_SIM_PAUSE_SCALE", "0.01"},
        {"ASAN_OPTIONS", "verify_asan_link_order=0:" + std::string(asan ? asan : "")},
    };
}

}  // namespace kilvar::test

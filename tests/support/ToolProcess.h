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
        int status = 0;
        if (pid_ > 0 && !finished_)
            ::waitpid(pid_, &status, 0);
        finished_ = true;
        const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return {code, readBytes(out_), readBytes(err_)};
    }

private:
    std::filesystem::path out_;
    std::filesystem::path err_;
    pid_t pid_ = -1;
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
        {"ASAN_OPTIONS", "verify_asan_link_order=0:" + std::string(asan ? asan : "")},
    };
}

}  // namespace kilvar::test

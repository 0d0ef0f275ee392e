#include "tools/QtModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kilvar::tool {

namespace {

// Where the module is looked for: beside the program (the build tree), else in the folder the
// installation keeps it in (KILVAR_TOOL_MODULE_DIR, relative to the program's folder). Both come
// from the program's own location, never from the working folder or the environment.
std::filesystem::path qtModulePath(const std::filesystem::path& programFolder)
{
    const std::filesystem::path beside = programFolder / qtModuleFile;
    std::error_code error;
    if (std::filesystem::exists(beside, error))
        return beside;
    return (programFolder / KILVAR_TOOL_MODULE_DIR / qtModuleFile).lexically_normal();
}

QtCommandRun cannotLoad(const Command& command, const std::filesystem::path& path, std::string_view reason)
{
    // The loader's reasons mostly start with the path, which the message names already.
    const std::string prefix = path.string() + ": ";
    if (reason.starts_with(prefix))
        reason.remove_prefix(prefix.size());
    std::fprintf(stderr,
                 "kilvar-tool %s: the module %s could not be loaded: %.*s\n"
                 "Reinstall Kilvar Log (in a build tree: build the target kilvar-tool-qt).\n",
                 command.name, path.c_str(), static_cast<int>(reason.size()), reason.data());
    return nullptr;
}

// The command's entry in the module; null, said on standard error, when it cannot be had.
QtCommandRun loadFromQtModule(const Command& command)
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return cannotLoad(command, qtModuleFile,
                          "the program's own location is unknown: " + error.message());
    const std::filesystem::path path = qtModulePath(program.parent_path());
    // The module stays loaded until the program ends: Qt's libraries are not made to be unloaded.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return cannotLoad(command, path, dlerror());
    const auto entry = reinterpret_cast<decltype(&kilvar_tool_qt_commands)>(dlsym(module, qtCommandsEntry));
    if (!entry)
        return cannotLoad(command, path, dlerror());
    const QtCommandRun run = entry()->*command.inQtModule;
    return run ? run : cannotLoad(command, path, "it has no such command (a module of another version)");
}

}  // namespace

int runInQtModule(const Command& command, Arguments arguments)
{
    const QtCommandRun run = loadFromQtModule(command);
    return run ? run(command, arguments) : exitNoModule;
}

}  // namespace kilvar::tool

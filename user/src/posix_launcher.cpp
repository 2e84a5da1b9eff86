#include "posix_launcher.h"

#include "korvanta/common/platform.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace korvanta::platform {

namespace posix {

Error Launcher::set_executable(const std::string& path) {
    if (!file_access_ok(path, access_read)) return Error{ErrorCode::not_found, {}};
    executable = path;
    return Error{ErrorCode::ok, {}};
}

void Launcher::set_arguments(const std::vector<std::string>& list) {
    argument_list = list;
    arguments = platform::Launcher::format_arguments(list);
}

void Launcher::set_completion_handler(LauncherCompletionHandler handler) { completion_handler = std::move(handler); }

std::int32_t Launcher::get_status() const { return status; }

void Launcher::set_environment_variable(const std::string& name, const std::string& value) { environment[name] = value; }

Error Launcher::run() {
    const std::string command_line = executable + arguments;
    status = -1;

    std::vector<std::string> argv_text;
    argv_text.reserve(argument_list.size() + 1);
    argv_text.push_back(executable);
    argv_text.insert(argv_text.end(), argument_list.begin(), argument_list.end());
    std::vector<char*> argv;
    for (std::string& text : argv_text) argv.push_back(text.data());
    argv.push_back(nullptr);

    // The caller's environment with the overrides replacing or adding their variables.
    std::vector<std::string> env_text;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string variable(*entry);
        if (!environment.contains(variable.substr(0, variable.find('=')))) env_text.push_back(variable);
    }
    for (const auto& [name, value] : environment) env_text.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& text : env_text) envp.push_back(text.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int started = EINVAL;
    posix_spawn_file_actions_t actions;
    if (!executable.empty() && ::posix_spawn_file_actions_init(&actions) == 0) {
        ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        started = ::posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), envp.data());
        ::posix_spawn_file_actions_destroy(&actions);
    }
    if (started != 0) {
        if (completion_handler) completion_handler(-1, -1);
        return Error{ErrorCode::process_error, format_string("CreateProcess failed for %s", command_line.c_str())};
    }

    int wait_status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid, &wait_status, 0);
    } while (reaped < 0 && errno == EINTR);
    if (reaped == pid) {
        if (WIFEXITED(wait_status))
            status = WEXITSTATUS(wait_status);
        else if (WIFSIGNALED(wait_status))
            status = 128 + WTERMSIG(wait_status);
    }
    if (completion_handler) completion_handler(static_cast<std::int32_t>(pid), status);
    return Error{ErrorCode::ok, {}};
}

}  // namespace posix

}  // namespace korvanta::platform

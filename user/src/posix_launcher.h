#pragma once

#include "korvanta/user/launcher.h"

#include <map>

namespace korvanta::platform {

namespace posix {

/// Starts the child with `posix_spawn` from an argv vector and an explicit environment, with no
/// descriptor but the standard three inherited, and reaps it with `waitpid`.
class Launcher : public LauncherProtocol {
public:
    Error set_executable(const std::string& path) override;
    void set_arguments(const std::vector<std::string>& arguments) override;
    Error run() override;
    void set_completion_handler(LauncherCompletionHandler handler) override;
    std::int32_t get_status() const override;
    void set_environment_variable(const std::string& name, const std::string& value) override;

private:
    std::string executable;
    std::string arguments;  ///< the argument text, for messages
    std::vector<std::string> argument_list;
    std::int32_t status = -1;
    LauncherCompletionHandler completion_handler;
    std::map<std::string, std::string> environment;
};

}  // namespace posix

namespace impl {

class Launcher : public posix::Launcher {};

}  // namespace impl

}  // namespace korvanta::platform

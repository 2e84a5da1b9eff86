#include "korvanta/user/launcher.h"

#include "posix_launcher.h"

namespace korvanta::platform {

Launcher::Launcher() : impl(std::make_unique<impl::Launcher>()) {}
Launcher::~Launcher() = default;

Error Launcher::set_executable(const std::string& path) { return impl->set_executable(path); }
void Launcher::set_arguments(const std::vector<std::string>& arguments) { impl->set_arguments(arguments); }
Error Launcher::run() { return impl->run(); }
void Launcher::set_completion_handler(LauncherCompletionHandler handler) { impl->set_completion_handler(std::move(handler)); }
std::int32_t Launcher::get_status() const { return impl->get_status(); }
void Launcher::set_environment_variable(const std::string& name, const std::string& value) {
    impl->set_environment_variable(name, value);
}

std::string Launcher::format_arguments(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += " \"" + argument + "\"";
    return text;
}

}  // namespace korvanta::platform

#pragma once

/// Starts a companion application, waits for it on the calling thread and reports its end.

#include "korvanta/common/error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvanta::platform {

/// Called when a run ends: (process id, exit status), or (-1, -1) when the process did not start.
/// The exit status is the child's exit code, or 128 + the signal number that ended it.
using LauncherCompletionHandler = std::function<void(std::int32_t, std::int32_t)>;

class LauncherProtocol {
public:
    /// Stores the executable when it can be read; 602 (no text) otherwise, keeping the old one.
    virtual Error set_executable(const std::string& path) = 0;
    /// Replaces the argument list; each argument reaches the child as one argv entry.
    virtual void set_arguments(const std::vector<std::string>& arguments) = 0;
    /// Starts the executable, waits for it and calls the completion handler. 500 "CreateProcess
    /// failed for %s" (the command line) when it does not start.
    virtual Error run() = 0;
    virtual void set_completion_handler(LauncherCompletionHandler handler) = 0;
    /// The exit status of the last run; -1 before a run and after one that did not start.
    virtual std::int32_t get_status() const = 0;
    /// Sets a variable of the child's environment (the caller's environment otherwise); the
    /// calling process's own environment is never changed.
    virtual void set_environment_variable(const std::string& name, const std::string& value) = 0;
    virtual ~LauncherProtocol() = default;
};

/// The platform-neutral launcher; a short-lived object of one button action.
class Launcher : public LauncherProtocol {
public:
    Launcher();
    Error set_executable(const std::string& path) override;
    void set_arguments(const std::vector<std::string>& arguments) override;
    Error run() override;
    void set_completion_handler(LauncherCompletionHandler handler) override;
    std::int32_t get_status() const override;
    void set_environment_variable(const std::string& name, const std::string& value) override;
    ~Launcher() override;

    /// The argument text: for each argument a space and the argument in double quotes.
    static std::string format_arguments(const std::vector<std::string>& arguments);

private:
    std::unique_ptr<LauncherProtocol> impl;
};

}  // namespace korvanta::platform

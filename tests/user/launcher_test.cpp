/*
 * Starts real child processes from small shell scripts to check what a child receives from the
 * launcher and what the launcher reports back. The executable, arguments, environment and
 * completion handler are set first; `run()` then returns after the child has exited and the
 * handler has been called, so results can be read straight away. A failed start also reaches the
 * handler, with -1 for both pid and status.
 */
#include "korvanta/user/launcher.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace korvanta::platform {
namespace {

using testing::TempFolder;

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// A fake companion application that records its arguments, one variable and whether
/// descriptor 57 reached it, then exits with status 3.
std::string write_fake_child(const TempFolder& folder, const std::string& name) {
    // The output goes next to the script, found through `$0`, so the working directory does not
    // matter. Brackets around each argument make its exact bounds visible, and `$$` is the shell's
    // own pid, so the script inspects its own descriptors.
    const std::string path = folder.write(name,
                                          "#!/bin/sh\n"
                                          "out=\"$(dirname \"$0\")/out.txt\"\n"
                                          "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$out\"\n"
                                          "echo \"QT=$QT_SCALE_FACTOR\" >> \"$out\"\n"
                                          "if [ -e /proc/$$/fd/57 ]; then echo inherited; else echo closed; fi >> \"$out\"\n"
                                          "exit 3\n");
    ::chmod(path.c_str(), 0755);
    return path;
}

TEST(LauncherTest, ArgumentText) {
    EXPECT_EQ(Launcher::format_arguments({"-a", "b c"}), " \"-a\" \"b c\"");
    EXPECT_EQ(Launcher::format_arguments({}), "");
}

TEST(LauncherTest, ChildGetsArgvAndItsOwnEnvironment) {
    const TempFolder folder;
    // The space in the name checks that the path is not split into words.
    const std::string child = write_fake_child(folder, "Stock Loader");
    ::unsetenv("QT_SCALE_FACTOR");
    // A descriptor without close-on-exec must not reach the child.
    const int fd = ::open("/dev/null", O_RDONLY);
    // `dup2` leaves close-on-exec off on the copy, so a plain fork and exec would pass 57 on.
    ASSERT_GE(::dup2(fd, 57), 0);

    Launcher launcher;
    EXPECT_EQ(launcher.get_status(), -1);
    ASSERT_FALSE(launcher.set_executable(child));
    // The second call replaces this list; "ignored" must not show up in the output.
    launcher.set_arguments({"ignored"});
    // Quotes and a trailing backslash would be altered by any joining and re-splitting of a
    // command line; they must arrive unchanged as argv entries.
    launcher.set_arguments({"--title", "a \"quoted\" title", "", "trailing\\"});
    launcher.set_environment_variable("QT_SCALE_FACTOR", "1");
    std::int32_t handled_pid = 0, handled_status = 0;
    launcher.set_completion_handler([&](std::int32_t pid, std::int32_t status) {
        handled_pid = pid;
        handled_status = status;
    });
    EXPECT_FALSE(launcher.run());
    ::close(57);
    ::close(fd);

    EXPECT_GT(handled_pid, 0);
    EXPECT_EQ(handled_status, 3);
    EXPECT_EQ(launcher.get_status(), 3);
    EXPECT_EQ(read_file(folder.path("out.txt")),
              "[--title]\n[a \"quoted\" title]\n[]\n[trailing\\]\nQT=1\nclosed\n");
    // The variable was set for the child alone; the parent's environment stays as it was.
    EXPECT_EQ(std::getenv("QT_SCALE_FACTOR"), nullptr);
}

TEST(LauncherTest, MissingExecutableFailsAndReports) {
    Launcher launcher;
    const Error missing = launcher.set_executable("/nonexistent/CubeBaker");
    EXPECT_EQ(missing.code.value(), 602);
    EXPECT_EQ(missing.message(), "Unknown error");
    launcher.set_arguments({"-a", "b c"});
    // Starting from 0 makes the -1 values below proof that the handler ran.
    std::int32_t handled_pid = 0, handled_status = 0;
    launcher.set_completion_handler([&](std::int32_t pid, std::int32_t status) {
        handled_pid = pid;
        handled_status = status;
    });
    const Error error = launcher.run();
    EXPECT_EQ(error.code.value(), 500);
    // The double space is correct: `format_arguments` puts a space before each argument, after the
    // one that ends the message text.
    EXPECT_EQ(error.message(), "CreateProcess failed for  \"-a\" \"b c\"");
    EXPECT_EQ(handled_pid, -1);
    EXPECT_EQ(handled_status, -1);
    EXPECT_EQ(launcher.get_status(), -1);
}

TEST(LauncherTest, ReadableFileThatIsNoProgramDoesNotStart) {
    const TempFolder folder;
    const std::string path = folder.write("plain", "data");
    Launcher launcher;
    // Being readable is enough for `set_executable`; that the file cannot be executed shows up as
    // the error from `run()`.
    ASSERT_FALSE(launcher.set_executable(path));
    EXPECT_EQ(launcher.run().code.value(), 500);
}

}  // namespace
}  // namespace korvanta::platform

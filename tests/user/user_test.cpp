/*
 * Checks the User context: where its folders lie, and how preferences are read, written and
 * refused. The fixture points KORVANTA_USER_LOCAL at a temporary folder before a test builds a
 * User, so everything lands there. Preferences are one MessagePack document on disk which calls
 * read anew, so a test can change the file behind a User and the next call sees the change.
 * Failures come back as Error values with a code, and a failed write leaves the old file as it
 * was. A lock file beside the document makes writers wait for one another.
 */
#include "korvanta/user/user.h"

#include "env_guard.h"
#include "small_stack.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

namespace korvanta::platform {
namespace {

using testing::EnvGuard;
using testing::TempFolder;

constexpr const char* container = "com.korvanta.halation.v7";

std::string read_file(const std::string& path) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::string msgpack_text(const nlohmann::json& document) {
    const auto bytes = nlohmann::json::to_msgpack(document);
    return {bytes.begin(), bytes.end()};
}

TEST(LocalDataRootTest, FolderTable) {
    struct Case {
        const char* name;
        // std::nullopt stands for a variable that is not set, "" for one that is set but empty;
        // the table needs both cases.
        std::optional<std::string> user_local, xdg, home;
        std::string expected;
    };
    const Case cases[] = {
        {"override wins", "/d/data", "/x", "/h", "/d/data"},
        {"empty override counts as unset", "", "/x", "/h", "/x"},
        {"xdg data home", std::nullopt, "/x", "/h", "/x"},
        {"relative xdg is ignored", std::nullopt, "rel", "/h", "/h/.local/share"},
        {"home", std::nullopt, std::nullopt, "/h", "/h/.local/share"},
    };
    // Each row sets all three variables, so neither the machine's environment nor the previous row
    // can decide the result.
    for (const Case& c : cases) {
        EnvGuard env;
        env.set("KORVANTA_USER_LOCAL", c.user_local);
        env.set("XDG_DATA_HOME", c.xdg);
        env.set("HOME", c.home);
        EXPECT_EQ(get_local_data_root(), c.expected) << c.name;
    }
}

TEST(LocalDataRootTest, NoHomeNeverGivesTheRoot) {
    EnvGuard env;
    env.set("KORVANTA_USER_LOCAL", std::nullopt);
    env.set("XDG_DATA_HOME", std::nullopt);
    // "/" is an absolute path and would pass a check for that alone. Which folder is used instead
    // is left open; it only must not be empty or the root.
    env.set("HOME", "/");
    const std::string root = get_local_data_root();
    EXPECT_FALSE(root.empty());
    EXPECT_NE(root, "/");
}

class UserTest : public ::testing::Test {
protected:
    void SetUp() override { env.set("KORVANTA_USER_LOCAL", folder.path()); }

    std::string container_path() const { return folder.path() + "/korvanta/" + container; }

    // Declared before env and so destroyed after it: the guard goes first, while the folder still
    // exists.
    TempFolder folder;
    EnvGuard env;
};

TEST_F(UserTest, FoldersFollowTheLocalRoot) {
    const User user(container, 12);
    EXPECT_EQ(user.get_container(), container);
    EXPECT_EQ(user.get_container_path(), container_path());
    EXPECT_EQ(user.get_preferences_path(), container_path() + "/preferences.json");
    // The constructor has already created this folder; no call before this line asks for it.
    EXPECT_TRUE(std::filesystem::is_directory(container_path()));

    // With true the getter gives the path below the container with a leading slash, so the
    // container path followed by it equals the result for false.
    const std::pair<std::string, std::string> folders[] = {
        {user.get_camera_luts_path(false), container_path() + "/LUTs/camera"},
        {user.get_camera_luts_path(true), "/LUTs/camera"},
        {user.get_camera_luts_cache_path(), container_path() + "/LUTs/camera/cache"},
        {user.get_film_luts_path(false), container_path() + "/LUTs/film"},
        {user.get_film_luts_path(true), "/LUTs/film"},
        {user.get_film_luts_cache_path(), container_path() + "/LUTs/film/cache"},
        {user.get_print_luts_path(false), container_path() + "/LUTs/print"},
        {user.get_print_luts_path(true), "/LUTs/print"},
        {user.get_print_luts_cache_path(), container_path() + "/LUTs/print/cache"},
    };
    for (const auto& [got, expected] : folders) EXPECT_EQ(got, expected);
    // The getters only compute paths; none of the calls above may create a folder.
    EXPECT_FALSE(std::filesystem::exists(container_path() + "/LUTs"));
}

TEST_F(UserTest, PreferencesRoundTripAsMessagePack) {
    User user(container, 12);
    // A key that does not exist is not an error: the result holds a value, and that value is JSON
    // null.
    auto missing = user.get_preference("a");
    ASSERT_TRUE(missing.has_value());
    EXPECT_TRUE(missing->is_null());
    // An Error converts to false when there is none, so EXPECT_FALSE is the check for success. A
    // preferences file that does not exist yet passes as well.
    EXPECT_FALSE(user.check_preferences());

    ASSERT_FALSE(user.set_preference(42, "a"));
    EXPECT_EQ(user.get_preference("a").value(), 42);
    EXPECT_EQ(read_file(user.get_preferences_path()), msgpack_text({{"a", 42}}));

    ASSERT_FALSE(user.set_preference(true, "b"));
    ASSERT_FALSE(user.set_preference("x", "a"));
    // "a" was replaced and "b" kept. The library's objects are sorted by key, so the bytes do not
    // depend on the order of the writes.
    EXPECT_EQ(read_file(user.get_preferences_path()), msgpack_text({{"a", "x"}, {"b", true}}));
    // A second context of the process sees the same document.
    const User other(container, 12);
    EXPECT_EQ(other.get_preference("b").value(), true);
    // The byte 0x1A (the number 26) needs no special treatment here.
    ASSERT_FALSE(user.set_preference(26, "c"));
    EXPECT_EQ(other.get_preference("c").value(), 26);
}

TEST_F(UserTest, UndecodableFilesFailAndStayUnchanged) {
    const std::string valid = msgpack_text({{"a", 1}});
    // 0xc1 is the one byte MessagePack never assigns. The trailing 0x01 is a valid value by
    // itself, the integer 1, so only its position is wrong. Cutting the last byte of {"a": 1}
    // leaves a key without its value.
    const std::pair<const char*, std::string> contents[] = {
        {"not messagepack", "\xc1\xc1\xc1"},
        {"trailing byte", valid + '\x01'},
        {"truncated", valid.substr(0, valid.size() - 1)},
        {"10,000 nested arrays", std::string(10000, '\x91') + '\x00'},
        {"10,000 nested maps", [] {
             std::string maps;
             // The literal is split because a hex escape takes every hex digit that follows, and
             // 'a' is one: joined, it would be read as \xa1a.
             for (int i = 0; i < 10000; ++i) maps += "\x81\xa1" "a";  // {"a": ...}
             return maps + '\x00';
         }()},
    };
    // On a render thread's stack, where a recursive reader overflows.
    testing::run_on_small_stack([&] {
        for (const auto& [name, content] : contents) {
            User user(container, 12);
            // The temporary stream is destroyed at the end of the statement, which flushes and
            // closes the file before the calls below read it.
            std::ofstream(user.get_preferences_path(), std::ios::binary) << content;
            EXPECT_EQ(user.get_preference("a").error().code.value(), 604) << name;
            EXPECT_EQ(user.check_preferences().code.value(), 604) << name;
            // A write starts from the document on disk, so an unreadable one must make it fail and
            // not be replaced by {"a": 2}.
            EXPECT_EQ(user.set_preference(2, "a").code.value(), 604) << name;
            EXPECT_EQ(read_file(user.get_preferences_path()), content) << name;
        }
    });
}

TEST_F(UserTest, ArrayDocumentReadsNullAndRefusesWrites) {
    User user(container, 12);
    // Valid MessagePack, but without keys: a lookup finds nothing and gives null, while a write
    // has nowhere to put its key.
    const std::string array = msgpack_text(nlohmann::json::array({1, 2}));
    std::ofstream(user.get_preferences_path(), std::ios::binary) << array;
    EXPECT_TRUE(user.get_preference("a").value().is_null());
    EXPECT_EQ(user.set_preference(1, "a").code.value(), 604);
    EXPECT_EQ(read_file(user.get_preferences_path()), array);
}

TEST_F(UserTest, ReadOnlyPreferencesRefuseWrites) {
    // The bit 2 is what differs from the other tests: 2 | 12 is 14, and with it writes are refused
    // while reads still work.
    User user(container, 2 | 12);
    const Error error = user.set_preference(1, "a");
    EXPECT_EQ(error.code.value(), 604);
    EXPECT_EQ(error.message(), "Preference db is read only");
    EXPECT_FALSE(std::filesystem::exists(user.get_preferences_path()));
    EXPECT_TRUE(user.get_preference("a").value().is_null());
}

TEST_F(UserTest, FailedWriteIsAnErrorAndKeepsTheOldFile) {
    User user(container, 12);
    ASSERT_FALSE(user.set_preference(1, "a"));
    const std::string before = read_file(user.get_preferences_path());
    // A file size limit makes the write itself fail (also for root, whom permissions do not stop).
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // By default this signal ends the process when a write crosses the limit. Ignored, it lets the
    // write fail with an error code.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_limit;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be restored
    // without privileges. Four bytes are less than any encoding of the 64 characters written
    // below.
    limit.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const Error error = user.set_preference(std::string(64, 'x'), "a");
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    // Limit and handler are restored before the checks, so whatever the checks write is not cut
    // off.
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(error.code.value(), 602);
    EXPECT_EQ(read_file(user.get_preferences_path()), before);
    EXPECT_EQ(user.get_preference("a").value(), 1);
    // No temporary file is left behind.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(container_path())) ++files;
    EXPECT_EQ(files, 2u);  // preferences.json and its lock file
}

// The replacement keeps the file's mode; a file without write permission is not replaced.
TEST_F(UserTest, WritesKeepTheModeAndRespectReadOnlyFiles) {
    User user(container, 12);
    ASSERT_FALSE(user.set_preference(1, "a"));
    const std::string path = user.get_preferences_path();
    const auto mode_of = [&] {
        struct stat info {};
        ::stat(path.c_str(), &info);
        // st_mode also holds the file type; the mask leaves the permission bits, which can be
        // compared with 0600.
        return info.st_mode & 07777;
    };
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_FALSE(user.set_preference(2, "a"));
    EXPECT_EQ(mode_of(), 0600u);

    // Replacing a file needs write permission on its folder, not on the file, so the file's own
    // mode has to be looked at for this write to be refused.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const std::string before = read_file(path);
    const Error error = user.set_preference(3, "a");
    EXPECT_EQ(error.code.value(), 602);
    EXPECT_EQ(error.message(), "file " + path + " could not be written: it is read-only");
    EXPECT_EQ(read_file(path), before);
    EXPECT_EQ(mode_of(), 0444u);
    EXPECT_EQ(user.get_preference("a").value(), 2);
}

TEST_F(UserTest, MissingContainerFolderIsRecreatedOrReported) {
    User user(container, 12);
    std::filesystem::remove_all(container_path());
    // The folder was removed after the constructor had made it, so the write itself has to create
    // it again.
    EXPECT_FALSE(user.set_preference(1, "a"));
    EXPECT_EQ(user.get_preference("a").value(), 1);

    const User read_only(container, 2 | 12);
    // A read-only context does not put the folder back. The read then fails, unlike a missing file
    // in an existing folder, which gives null.
    std::filesystem::remove_all(container_path());
    const auto result = read_only.get_preference("a");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().code.value(), 605);
    EXPECT_EQ(result.error().message(), "dir " + container_path() + " could not be created");
}

}  // namespace
}  // namespace korvanta::platform

namespace korvanta::platform {
namespace {

TEST(UserFileLockTest, WritesWaitForAnotherProcessLock) {
    testing::TempFolder folder;
    testing::EnvGuard env;
    env.set("KORVANTA_USER_LOCAL", folder.path());
    // Built before the lock file is opened, because its constructor makes the folder that the
    // open() call needs.
    User user(container, 12);
    // Another process's lock on the side file, stood in for by a descriptor of our own.
    const int fd = ::open((user.get_preferences_path() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    // flock() locks belong to the open file description, so a second open of the same file
    // conflicts even within one process, just as another process would.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    // Atomic, because the writer thread sets it while this thread reads it.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        EXPECT_FALSE(user.set_preference(1, "a"));
        done = true;
    });
    // Time for the writer to reach the lock. One that ignored the lock would be done by now; a
    // slow start can hide such a mistake but cannot fail a correct writer.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(done.load());
    EXPECT_FALSE(std::filesystem::exists(user.get_preferences_path()));
    ::flock(fd, LOCK_UN);
    // With the lock released the waiting call goes through; joining first makes the checks below
    // independent of timing.
    writer.join();
    ::close(fd);
    EXPECT_TRUE(done.load());
    EXPECT_EQ(user.get_preference("a").value(), 1);
}

}  // namespace
}  // namespace korvanta::platform

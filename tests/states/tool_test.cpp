// korvanta-state writes the default state document, or fails without leaving a file.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "korvanta-state-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the tool with `arguments` (already quoted) and returns its exit status.
    static int run(const std::string& arguments) {
        const std::string command = std::string("'") + KORVANTA_STATE_TOOL + "' " + arguments + " 2>/dev/null";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    static std::string read_file(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }

    fs::path folder_;
};

TEST_F(ToolTest, WritesTheDefaultDocument) {
    const fs::path output = folder_ / "state.json";
    std::ofstream(output) << "old content";
    ASSERT_EQ(run("'" + output.string() + "'"), 0);
    EXPECT_EQ(read_file(output), read_file("golden/default_state.json"));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);  // no temporary left
}

TEST_F(ToolTest, FailsClearlyAndLeavesNothing) {
    EXPECT_EQ(run("'" + (folder_ / "missing" / "state.json").string() + "'"), 1);
    EXPECT_EQ(run("'" + folder_.string() + "'"), 1);  // a folder is in the way
    EXPECT_TRUE(fs::is_directory(folder_));
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("a b"), 2);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 0);
}

}  // namespace

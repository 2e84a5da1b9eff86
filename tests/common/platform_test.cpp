#include "korvanta/common/platform.h"

#include "temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace korvanta {
namespace {

/// Sets (or unsets, for nullopt) environment variables for one test and restores them after.
class ScopedEnv {
public:
    void set(const char* name, std::optional<std::string> value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        apply(name, value);
    }
    ~ScopedEnv() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first.c_str(), it->second);
    }

private:
    static void apply(const char* name, const std::optional<std::string>& value) {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(TextConversionTest, Utf8AndWideRoundTrip) {
    const std::pair<std::string, std::wstring> cases[] = {
        {"", L""},
        {"abc", L"abc"},
        {"caf\xc3\xa9", L"caf\u00e9"},
        {"\xe6\x97\xa5\xe6\x9c\xac", L"\u65e5\u672c"},
        {"\xf0\x9f\x98\x80", L"\U0001F600"},
    };
    for (const auto& [utf8, wide] : cases) {
        EXPECT_EQ(utf8_to_wide(utf8), wide) << utf8;
        EXPECT_EQ(wide_to_utf8(wide), utf8) << utf8;
    }
}

TEST(TextConversionTest, IllFormedTextGivesEmptyResult) {
    const std::string bad_utf8[] = {
        "\xff",              // no lead byte
        "ab\xc3",            // truncated
        "\xc0\xaf",          // overlong
        "\xed\xa0\x80",      // surrogate
        "\xf4\x90\x80\x80",  // beyond U+10FFFF
        "\xe6\x97x",         // bad continuation
    };
    for (const std::string& text : bad_utf8) EXPECT_EQ(utf8_to_wide(text), L"") << text;

    const std::wstring bad_wide[] = {std::wstring(1, wchar_t(0xD800)), std::wstring(L"a") + wchar_t(0x110000)};
    for (const std::wstring& text : bad_wide) EXPECT_EQ(wide_to_utf8(text), "");
}

TEST(TextConversionTest, AssignUtf8ReplacesTheTarget) {
    std::wstring target = L"old";
    EXPECT_EQ(&assign_utf8(target, "caf\xc3\xa9"), &target);
    EXPECT_EQ(target, L"caf\u00e9");
    assign_utf8(target, nullptr);
    EXPECT_EQ(target, L"");
    target = L"old";
    assign_utf8(target, "\xff");
    EXPECT_EQ(target, L"");
}

TEST(EnvTest, UnsetAndEmptyVariablesReadEmpty) {
    ScopedEnv env;
    env.set("KORVANTA_TEST_VARIABLE", std::nullopt);
    EXPECT_EQ(get_env("KORVANTA_TEST_VARIABLE"), "");
    env.set("KORVANTA_TEST_VARIABLE", "");
    EXPECT_EQ(get_env("KORVANTA_TEST_VARIABLE"), "");
    env.set("KORVANTA_TEST_VARIABLE", "caf\xc3\xa9");
    EXPECT_EQ(get_env("KORVANTA_TEST_VARIABLE"), "caf\xc3\xa9");
}

TEST(FileAccessTest, ExistingFilesAndFoldersPassEveryMode) {
    const testing::TempFolder folder;
    const std::string file = folder.write("lut.clut", "x");
    for (const std::string& path : {file, folder.path()}) {
        for (int mode : {access_exists, access_read, access_write, access_read_write}) {
            EXPECT_TRUE(file_access_ok(path, mode)) << path << " mode " << mode;
            const Error error = check_file_access(path, mode);
            EXPECT_FALSE(error) << path << " mode " << mode;
            EXPECT_EQ(error.text, "");
        }
    }
}

TEST(FileAccessTest, FailuresGive605WithThePath) {
    const testing::TempFolder folder;
    const std::string file = folder.write("present", "x");
    const std::string missing = folder.path("missing.meta");
    struct Case {
        std::string path;
        int mode;
    };
    const Case cases[] = {
        {missing, access_exists},
        {missing, access_read},
        {"", access_exists},
        {file, 1},                      // not an access mode of the system
        {file + std::string(1, '\0') + "x", access_exists},  // would name `file` once cut at the NUL
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(file_access_ok(c.path, c.mode)) << c.path;
        const Error error = check_file_access(c.path, c.mode);
        EXPECT_EQ(error.code, make_error_code(ErrorCode::access_error)) << c.path;
        EXPECT_EQ(error.text, "Korvanta error: File " + std::string(c.path.c_str()) +
                                  " could not be found or has no certain permissions");
    }
}

TEST(CreateDirectoriesTest, CreatesMissingParentsAndAcceptsExistingFolders) {
    const testing::TempFolder folder;
    const std::string nested = folder.path("korvanta/LUTs/film/cache");
    for (const std::string& path : {nested, nested, folder.path(), nested + "/"}) {
        const Error error = create_directories(path);
        EXPECT_FALSE(error) << path << ": " << error.message();
        EXPECT_EQ(error.text, "");
    }
    EXPECT_TRUE(std::filesystem::is_directory(nested));
}

TEST(CreateDirectoriesTest, FailuresGive400WithTheSystemsText) {
    const testing::TempFolder folder;
    const std::string file = folder.write("file", "x");
    const std::pair<std::string, std::string> cases[] = {
        {file + "/below", "Not a directory"},
        {file, "Not a directory"},
        {"", "Invalid argument"},
        {folder.path("a") + std::string(1, '\0') + "b", "Invalid argument"},
    };
    for (const auto& [path, text] : cases) {
        const Error error = create_directories(path);
        EXPECT_EQ(error.code, make_error_code(ErrorCode::runtime_failure)) << path;
        EXPECT_EQ(error.text, text) << path;
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path("a")));
}

TEST(Base64Test, DecodesGroupsAndSkipsEverythingOutsideTheAlphabet) {
    using Bytes = std::vector<std::uint8_t>;
    const std::pair<std::string, Bytes> cases[] = {
        {"", {}},
        {"TWFu", {'M', 'a', 'n'}},
        {"TWE=", {'M', 'a'}},
        {"TQ==", {'M'}},
        {"TWE", {'M', 'a'}},
        {"TWFu\nTWE=", {'M', 'a', 'n', 'M', 'a'}},
        {"T W\r\nF\tu", {'M', 'a', 'n'}},
        {"T", {}},
        {"TWFuT", {'M', 'a', 'n'}},
        {"====", {}},
        {"+/+/", {0xfb, 0xff, 0xbf}},
        {"AAEC\x80\xff", {0x00, 0x01, 0x02}},  // high bytes are skipped, not misread
    };
    for (const auto& [text, bytes] : cases) {
        Bytes out{9, 9, 9, 9};
        base64_decode(text, out);
        EXPECT_EQ(out, bytes) << text;
        const Bytes raw(text.begin(), text.end());
        base64_decode(raw, out);
        EXPECT_EQ(out, bytes) << text;
    }
}

TEST(Base64Test, OutputMayBeTheInput) {
    std::vector<std::uint8_t> buffer{'T', 'W', 'F', 'u'};
    base64_decode(buffer, buffer);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{'M', 'a', 'n'}));
}

TEST(TempFolderTest, TempThenTmpdirThenTmp) {
    struct Case {
        std::optional<std::string> temp, tmpdir, logfile;
        std::string folder, log;
    };
    const Case cases[] = {
        {"/t", "/d", std::nullopt, "/t", "/t/KorvantaPluginLog.txt"},
        {"", "/d", std::nullopt, "/d", "/d/KorvantaPluginLog.txt"},
        {std::nullopt, std::nullopt, std::nullopt, "/tmp", "/tmp/KorvantaPluginLog.txt"},
        {std::nullopt, std::nullopt, "", "/tmp", "/tmp/KorvantaPluginLog.txt"},
        {"/t", std::nullopt, "/var/log/k.txt", "/t", "/var/log/k.txt"},
    };
    for (const Case& c : cases) {
        ScopedEnv env;
        env.set("TEMP", c.temp);
        env.set("TMPDIR", c.tmpdir);
        env.set("KORVANTA_LOGFILE", c.logfile);
        EXPECT_EQ(get_temp_folder(), c.folder);
        EXPECT_EQ(make_log_file_path(), c.log);
    }
}

TEST(TempFolderTest, LogPathIsFixedAtLoad) {
    const std::string at_load = log_file_path();
    ScopedEnv env;
    env.set("KORVANTA_LOGFILE", "/elsewhere.txt");
    EXPECT_EQ(log_file_path(), at_load);
}

TEST(BundlePathTest, FoundFromTheBinaryInsideABundle) {
    const std::string installed(installed_bundle_path);
    const std::string cwd = std::filesystem::current_path().string();
    const std::pair<std::string, std::string> cases[] = {
        {"/opt/X.ofx.bundle/Contents/Linux-x86-64/X.ofx", "/opt/X.ofx.bundle"},
        {"/opt/X.ofx.bundle/Contents/Linux-x86-64/../Linux-x86-64/X.ofx", "/opt/X.ofx.bundle"},
        {"B.bundle/Contents/Linux-x86-64/X.ofx", cwd + "/B.bundle"},
        {"/opt/X.ofx.bundle/Contents/MacOS/X.ofx", installed},
        {"/usr/bin/korvanta-render", installed},
        {"", installed},
    };
    for (const auto& [binary, bundle] : cases) EXPECT_EQ(bundle_path_of_binary(binary), bundle) << binary;
    // This test program sits in no bundle.
    EXPECT_EQ(get_bundle_path(), installed);
}

}  // namespace
}  // namespace korvanta

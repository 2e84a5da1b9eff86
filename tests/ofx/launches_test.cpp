// The companion applications the export and download buttons start, run as the
// fake application of tests/doubles, which records its command line, its
// environment and the preset file it was given.

#include "support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <thread>

namespace korvanta::ofx::test {
namespace {

namespace fs = std::filesystem;

/// The plug-in's temporary folder, set before any plug-in loads. TMPDIR keeps
/// the tests' own temporary folder where it was.
fs::path temp_folder() { return user_folder() / "tmp"; }
// The initialiser of this constant runs before main, so the variables are set ahead of every test
// body. The order matters: temp_directory_path() looks at TMPDIR before TEMP, so storing its
// present answer in TMPDIR first keeps it unchanged once TEMP points elsewhere.
const bool temp_folder_set = [] {
  ::setenv("TMPDIR", fs::temp_directory_path().c_str(), 1);
  fs::create_directories(temp_folder());
  ::setenv("TEMP", temp_folder().c_str(), 1);
  return true;
}();

// The folder in which the tests expect presets, one per effective user: with user id 1000 it is
// korvanta-1000 inside TEMP. Tests compare the exporter's argument with it and also plant
// obstacles at this path, so it has to match the plug-in's own choice exactly.
fs::path preset_folder() {
  return temp_folder() / ("korvanta-" + std::to_string(::geteuid()));
}

/// Sets a variable of this process for one test.
class Env {
public:
  // Only the pointer to the name is kept, so the name must outlive the object, as a string literal
  // does. The value may be a temporary, because setenv copies it.
  Env(const char *name, const std::string &value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  // Removes the variable instead of putting an earlier value back, so after the scope it is unset
  // whatever it held before.
  ~Env() { ::unsetenv(name_); }
  // A copy would unset the variable when it went, while the first object was still relying on it.
  Env(const Env &) = delete;
  Env &operator=(const Env &) = delete;

private:
  const char *name_;
};

/// The records the fake applications leave, one per run.
class Records {
public:
  // Must be built inside a running test, because the folder is named after the current one, and
  // before the button press, because the application finds the folder through the environment. The
  // folder is emptied each time, so a test that makes a new Records per loop pass counts from
  // zero. folder_ has to stay declared before env_, whose initialiser reads it.
  Records()
      : folder_(user_folder() /
                ("records-" + std::string(::testing::UnitTest::GetInstance()
                                              ->current_test_info()
                                              ->name()))),
        env_("KORVANTA_FAKE_APP_RECORD", folder_.string()) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }

  /// Each record's lines, by file name.
  std::map<std::string, std::vector<std::string>> read() const {
    // A file enters the map with its first line, so a record that exists but is still empty does
    // not count as a run.
    std::map<std::string, std::vector<std::string>> out;
    for (const auto &entry : fs::directory_iterator(folder_)) {
      if (entry.path().extension() != ".txt")
        continue;
      std::ifstream in(entry.path());
      for (std::string line; std::getline(in, line);)
        out[entry.path().filename().string()].push_back(line);
    }
    return out;
  }

  /// Waits until `count` records exist (at most 30 s).
  bool wait_for(std::size_t count) const {
    // Polls every 5 ms against the steady clock, which changes to the system time cannot move. The
    // last read after the loop decides, so a record that arrives just at the deadline still
    // counts. More records than asked for also give true. The result is returned, not asserted, so
    // that a caller can tidy up first.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (read().size() < count && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return read().size() >= count;
  }

private:
  fs::path folder_;
  Env env_;
};

/// The value after `flag` in a record's argv lines.
std::string argument_after(const std::vector<std::string> &lines,
                           const std::string &flag) {
  // The flag and its value must be neighbouring argv lines: "argv --title" followed by "argv X"
  // gives "X". Writing i + 1 < size() keeps an empty record from wrapping the unsigned size below
  // zero. A missing flag gives an empty string.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == "argv " + flag && lines[i + 1].starts_with("argv "))
      return lines[i + 1].substr(5);
  return {};
}

// Keeps the recorded order and drops the five characters of "argv ", so "argv -c" becomes "-c" and
// the result can be compared with a whole command line.
std::vector<std::string> argv_of(const std::vector<std::string> &lines) {
  std::vector<std::string> out;
  for (const std::string &line : lines)
    if (line.starts_with("argv "))
      out.push_back(line.substr(5));
  return out;
}

// The first match wins. No match gives an empty string, which then fails the caller's comparison
// with a non-empty text.
std::string line_starting(const std::vector<std::string> &lines,
                          const std::string &prefix) {
  for (const std::string &line : lines)
    if (line.starts_with(prefix))
      return line;
  return {};
}

// Resolves links in the part of the path that exists and accepts a tail that does not, so two
// spellings of one place compare equal even for an application that is absent.
std::string canonical(const std::string &path) {
  return fs::weakly_canonical(path).string();
}

std::string app_message(const std::string &prefix, const std::string &reason,
                        const fs::path &app) {
  return prefix + reason + " \n\nKorvanta installation path: " + app.string() +
         " \n\n";
}

/// Lets the held fake applications end when it goes.
struct Release {
  // The process id keeps test processes running side by side from releasing each other's
  // applications. file must stay declared before env, which passes its path on.
  fs::path file = user_folder() / ("release-" + std::to_string(::getpid()));
  Env env{"KORVANTA_FAKE_APP_HOLD", file.string()};
  // A file left by an earlier test of this process would release the applications at once, so it
  // goes first.
  Release() { fs::remove(file); }
  void now() const { std::ofstream(file) << "go"; }
  // Releases on every way out of the scope, including a failed ASSERT, so no held application is
  // left waiting. Calling now() a second time merely rewrites the file.
  ~Release() { now(); }
};

/// Presses "exportButton" of a new all-tools instance once; the exporter's one
/// record.
std::vector<std::string> export_once(const Records &records) {
  // The caller's Records must already exist here, since the application inherits its environment
  // when the button is pressed.
  Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE);
  auto instance = loaded.plugin.create_instance();
  instance->press("exportButton");
  // The streamed text is evaluated only when the check fails, so front() is not reached on an
  // empty list.
  EXPECT_TRUE(instance->messages().empty())
      << instance->messages().front().text;
  // No waiting is needed: the press returns after the exporter has ended, so its record is
  // complete.
  const auto runs = records.read();
  EXPECT_EQ(runs.size(), 1u);
  // An ASSERT cannot be used in a function that returns a value, and EXPECT carries on after a
  // failure, so this guard keeps begin() from being dereferenced on an empty map.
  if (runs.empty())
    return {};
  EXPECT_TRUE(runs.begin()->first.starts_with("CubeBaker-"))
      << runs.begin()->first;
  return runs.begin()->second;
}

TEST(Launches, ExportRunsTheExporterWithTheRenderStateInAPrivateFile) {
  Records records;
  const std::vector<std::string> lines = export_once(records);
  const std::vector<std::string> argv = argv_of(lines);
  // Fatal, because the elements at 5, 7 and 9 are read next.
  ASSERT_EQ(argv.size(), 11u);
  const std::string preset = argv[9];
  // The three paths are copied from the actual arguments, so this comparison settles the flags,
  // their order and the fixed values. The paths themselves are checked one by one afterwards.
  const std::vector<std::string> expected = {"-c",
                                             plugin_id,
                                             "--title",
                                             "Korvanta LUT Generator",
                                             "--gpu-lib-path",
                                             argv[5],
                                             "--installation-path",
                                             argv[7],
                                             "--profile-state-file",
                                             preset,
                                             "--scale-mode-off"};
  EXPECT_EQ(argv, expected);
  EXPECT_EQ(canonical(argv[7]), canonical(KORVANTA_ALL_TOOLS_BUNDLE));
  EXPECT_EQ(canonical(argv[5]),
            canonical(std::string(KORVANTA_ALL_TOOLS_BUNDLE) +
                      "/Contents/Resources/default.fatbin"));
  EXPECT_EQ(fs::path(preset).parent_path(), preset_folder());
  EXPECT_TRUE(fs::path(preset).filename().string().starts_with(plugin_id + "_"))
      << preset;
  EXPECT_EQ(fs::path(preset).extension(), ".kvpreset");

  // The preset no longer exists at this point, so its properties and content are judged by what
  // the application recorded while it ran.
  const std::string seen = line_starting(lines, "preset ");
  EXPECT_TRUE(seen.starts_with("preset 600 700 ")) << seen;
  EXPECT_NE(seen.find(" {\"state\":{"), std::string::npos) << seen;
  EXPECT_FALSE(fs::exists(preset))
      << "the preset file goes when the exporter ends";
  EXPECT_EQ(line_starting(lines, "env "), "env QT_SCALE_FACTOR=1");
  EXPECT_EQ(std::getenv("QT_SCALE_FACTOR"), nullptr)
      << "the host's own environment stays as it was";
}

TEST(Launches, DownloadRunsTheDownloaderWithItsCommandLine) {
  // The part shared by all cases. Each case appends its extra flags at the end, so the position of
  // those flags is checked too.
  const std::vector<std::string> base = {"--container", plugin_id, "--title",
                                         "Korvanta Halation",
                                         "--scale-mode-off"};
  // An absent test_mode leaves the variable unset, which differs from setting it to an empty text.
  // The empty text and "no" both give --published-mode: the presence of the variable decides, not
  // its value.
  const struct {
    const char *name;
    const char *bundle;
    std::optional<std::string> test_mode;
    std::vector<std::string> extra;
  } cases[] = {
      {"print media offered", KORVANTA_ALL_TOOLS_BUNDLE, std::nullopt, {}},
      {"test mode, empty", KORVANTA_ALL_TOOLS_BUNDLE, "", {"--published-mode"}},
      {"test mode, any value",
       KORVANTA_ALL_TOOLS_BUNDLE,
       "no",
       {"--published-mode"}},
      {"no print media",
       KORVANTA_NO_PRINT_MEDIA_BUNDLE,
       std::nullopt,
       {"--disable-print-media"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Records records;
    // Env cannot be copied, so the optional builds it in place, and only for the cases that need
    // it. It ends with the loop pass, so the variable does not reach the next case.
    std::optional<Env> test_mode;
    if (c.test_mode)
      test_mode.emplace("KORVANTA_TEST_MODE_PROFILES", *c.test_mode);
    Loaded loaded(c.bundle);
    auto instance = loaded.plugin.create_instance();
    instance->press("filmDownloadButton");
    EXPECT_TRUE(instance->messages().empty())
        << instance->messages().front().text;
    const auto runs = records.read();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs.begin()->first.starts_with("StockLoader-"));
    std::vector<std::string> expected = base;
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(argv_of(runs.begin()->second), expected);
    EXPECT_EQ(line_starting(runs.begin()->second, "env "),
              "env QT_SCALE_FACTOR=1");
  }
}

TEST(Launches,
     AMissingApplicationGivesOneMessageNamingItsPathAndStartsNothing) {
  // A bundle of the all-tools plug-in without applications.
  const fs::path bundle = user_folder() / "NoApps.ofx.bundle";
  const fs::path original = KORVANTA_ALL_TOOLS_BUNDLE;
  // The binary and the resources are links to the real bundle, so the plug-in loads as usual and
  // only Contents/apps is absent. The folders come first because a link needs an existing parent.
  fs::create_directories(bundle / "Contents/Linux-x86-64");
  fs::create_symlink(binary_of(original), binary_of(bundle));
  fs::create_directory_symlink(original / "Contents/Resources",
                               bundle / "Contents/Resources");

  Records records;
  Loaded loaded(bundle);
  auto instance = loaded.plugin.create_instance();
  const struct {
    const char *button;
    const char *prefix;
    const char *app;
  } cases[] = {{"exportButton", "LUT Generator: ", "CubeBaker"},
               {"filmDownloadButton", "Profile fetcher: ", "StockLoader"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.button);
    // Both buttons are pressed on one instance, so the first button's message has to go before
    // exactly one is expected again.
    instance->clear_messages();
    instance->press(c.button);
    const auto messages = instance->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].type, "OfxMessageError");
    const std::string path =
        (fs::path(canonical(bundle.string())) / "Contents/apps" / c.app)
            .string();
    EXPECT_NE(messages[0].text.find("Korvanta installation path: "),
              std::string::npos)
        << messages[0].text;
    EXPECT_TRUE(messages[0].text.starts_with(c.prefix)) << messages[0].text;
    // The message may spell the bundle path as it was given or with its links resolved. Including
    // the blank and line breaks after the name makes sure the path ends there.
    EXPECT_TRUE(messages[0].text.find(bundle.string() + "/Contents/apps/" +
                                      c.app + " \n\n") != std::string::npos ||
                messages[0].text.find(path + " \n\n") != std::string::npos)
        << messages[0].text;
  }
  // Checked once after both presses, so it covers the two buttons together.
  EXPECT_TRUE(records.read().empty());
}

TEST(Launches, TheApplicationsExitStatusIsReported) {
  Records records;
  // Set before the press, as the application inherits it at its start.
  Env status("KORVANTA_FAKE_APP_EXIT", "3");
  Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE);
  auto instance = loaded.plugin.create_instance();
  instance->press("exportButton");
  const auto messages = instance->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].text.starts_with(
      "LUT Generator: the application ended with exit status 3 \n\n"))
      << messages[0].text;
  const auto runs = records.read();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(
      fs::exists(argument_after(runs.begin()->second, "--profile-state-file")));
}

TEST(Launches, APresetFolderThatIsNotPrivateNeverStartsTheExporter) {
  const fs::path elsewhere = user_folder() / "elsewhere";
  const struct {
    const char *name;
    void (*make)(const fs::path &folder, const fs::path &elsewhere);
  } cases[] = {
      {"open to others",
       [](const fs::path &f, const fs::path &) {
         // The mode is set separately because the umask may narrow the one a new folder gets. 0755
         // lets other users list and enter it.
         fs::create_directory(f);
         ::chmod(f.c_str(), 0755);
       }},
      {"a link to a private folder",
       [](const fs::path &f, const fs::path &e) {
         // The target is itself private with mode 0700, so the refusal has to come from the link
         // and not from the permissions behind it.
         fs::create_directory(e);
         ::chmod(e.c_str(), 0700);
         fs::create_directory_symlink(e, f);
       }},
      {"a file",
       [](const fs::path &f, const fs::path &) { std::ofstream(f) << "x"; }},
  };
  Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE);
  auto instance = loaded.plugin.create_instance();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all deletes a link without following it, so the link's target needs its own removal
    // before the next case.
    fs::remove_all(preset_folder());
    fs::remove_all(elsewhere);
    c.make(preset_folder(), elsewhere);
    Records records;
    instance->clear_messages();
    instance->press("exportButton");
    const auto messages = instance->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].text.find(preset_folder().string()),
              std::string::npos)
        << messages[0].text;
    EXPECT_TRUE(records.read().empty())
        << "the exporter never starts without its preset";
    // The folder exists only in the link case, where it must still be empty: nothing was written
    // through the link.
    if (fs::is_directory(elsewhere))
      EXPECT_TRUE(fs::is_empty(elsewhere));
  }
  // The last case leaves a plain file at this path, which would make later exports refuse as well.
  fs::remove_all(preset_folder());
}

TEST(Launches, APresetNameAlreadyTakenIsNeverWrittenThrough) {
  fs::remove_all(preset_folder());
  fs::create_directory(preset_folder());
  ::chmod(preset_folder().c_str(), 0700);
  const fs::path victim = user_folder() / "victim";
  std::ofstream(victim) << "keep";
  // The names of this second and the next few, planted as links.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  std::vector<fs::path> planted;
  for (long long s = now; s < now + 5; ++s) {
    planted.push_back(preset_folder() /
                      (plugin_id + "_" + std::to_string(s) + ".kvpreset"));
    fs::create_symlink(victim, planted.back());
  }
  Records records;
  const std::vector<std::string> lines = export_once(records);
  const std::string preset = argument_after(lines, "--profile-state-file");
  ASSERT_FALSE(preset.empty());
  // The plug-in has to move on to a name that was not planted, and still finish its export.
  EXPECT_EQ(std::find(planted.begin(), planted.end(), fs::path(preset)),
            planted.end())
      << preset;
  EXPECT_TRUE(line_starting(lines, "preset ").starts_with("preset 600 700 "));
  // Opening a planted link for writing would have changed the file it points to, so its untouched
  // content shows that no link was followed.
  std::ifstream in(victim);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
  for (const fs::path &p : planted)
    EXPECT_TRUE(fs::is_symlink(p)) << "another's file is left alone";
  fs::remove_all(preset_folder());
}

TEST(Launches, TwoInstancesExportingTogetherNeverShareAPresetFile) {
  Records records;
  Release release;
  Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE);
  auto first = loaded.plugin.create_instance();
  auto second = loaded.plugin.create_instance();
  // A press returns only when its application ends, so two exports can overlap only on threads of
  // their own.
  std::thread a([&] { first->press("exportButton"); });
  std::thread b([&] { second->press("exportButton"); });
  // Kept for later and not asserted here: leaving the test while a thread is still joinable would
  // terminate the whole process.
  const bool both = records.wait_for(2);
  std::vector<std::string> presets;
  for (const auto &[file, lines] : records.read()) {
    presets.push_back(argument_after(lines, "--profile-state-file"));
    EXPECT_TRUE(line_starting(lines, "preset ").starts_with("preset 600 700 "))
        << file;
  }
  // Must come before the joins, which would otherwise wait for applications that are still being
  // held.
  release.now();
  a.join();
  b.join();
  ASSERT_TRUE(both);
  ASSERT_EQ(presets.size(), 2u);
  EXPECT_NE(presets[0], presets[1]);
  for (const std::string &p : presets)
    EXPECT_FALSE(fs::exists(p));
  // The messages are read after both joins, when no other thread is using the instances.
  EXPECT_TRUE(first->messages().empty());
  EXPECT_TRUE(second->messages().empty());
}

TEST(Launches, AHungApplicationNeverBlocksRendersOrEdits) {
  Records records;
  Release release;
  Loaded loaded(KORVANTA_ALL_TOOLS_BUNDLE);
  auto instance = loaded.plugin.create_instance();
  // The press stays blocked on this thread while the application is held, which leaves the test's
  // own thread free to use the same instance.
  std::thread pressing([&] { instance->press("exportButton"); });
  ASSERT_TRUE(records.wait_for(1));
  // The exporter is still open: the instance renders and takes edits meanwhile.
  instance->user_edit("halationEnabled", 0);
  instance->user_edit("grainEnabled", 0);
  auto source = filled(16, 8, 0.25f);
  // Starts at -1, a value the source does not contain, so pixels the render failed to write would
  // show. With both tools switched off the result must equal the source, which also proves that
  // the edits took effect.
  auto output = filled(16, 8, -1.0f);
  render(*instance, source, output);
  EXPECT_EQ(pixels(output), pixels(source));
  release.now();
  pressing.join();
  EXPECT_TRUE(instance->messages().empty())
      << instance->messages().front().text;
}

} // namespace
} // namespace korvanta::ofx::test

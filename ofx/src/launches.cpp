/*
 * Starts the LUT generator and the profile fetcher and reports failures as error messages in the
 * host. Each open function prepares a launcher inside `guarded` and hands it to `run`. The LUT
 * generator receives the render state through a JSON file in a private per-user folder, which its
 * completion handler deletes. The fetcher needs only arguments, and its handler empties the
 * profile caches. The folder and file helpers return errors instead of posting them, leaving the
 * message to the caller.
 */
#include "korvanta/ofx/launches.h"

#include "korvanta/common/platform.h"
#include "korvanta/ofx/interaction.h"
#include "korvanta/ofx/paths.h"
#include "korvanta/ofx/tools.h"
#include "korvanta/user/launcher.h"
#include "korvanta/user/profile_cache.h"
#include "korvanta/user/user.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <sstream>
#include <vector>

namespace korvanta::ofx {
namespace {

// The temporary folder as it was when the library was loaded.
const std::string temp_folder = get_temp_folder();

// Bounds the search for a free file name: the plain name, then the suffixes _1 to _999.
constexpr int max_preset_names = 1000;

struct App {
  const char *prefix; ///< the message's opening words
  std::string path;
};

void post(Interaction &instance, const App &app, const std::string &reason) {
  const std::string text = std::string(app.prefix) + reason +
                           " \n\nKorvanta installation path: " + app.path +
                           " \n\n";
  instance.sendMessage(OFX::Message::eMessageError, text, text);
}

// Reads `errno`, so it has to be called before another library call can change the value.
Error access_error(const std::string &what, const std::string &path) {
  return Error{ErrorCode::access_error,
               what + " " + path + ": " + std::strerror(errno)};
}

/// The one boundary of a launch: a standard exception becomes the application's
/// message.
template <class Body>
void guarded(Interaction &instance, const App &app, Body &&body) {
  // Exceptions that do not derive from `std::exception` are not caught and travel on to the
  // caller.
  try {
    body();
  } catch (const std::exception &e) {
    const std::string text = app.prefix + std::string(e.what());
    instance.sendMessage(OFX::Message::eMessageError, text, text);
  }
}

/// Runs the prepared launcher; a start failure or an exit status other than 0
/// is posted.
void run(Interaction &instance, const App &app, platform::Launcher &launcher) {
  // Qt multiplies its interface scale by this variable. Fixing it at 1 replaces any value the
  // application would otherwise inherit from the host process.
  launcher.set_environment_variable("QT_SCALE_FACTOR", "1");
  // A failed start and a bad ending are told apart: a program that starts and then exits with 3 is
  // reported as "exit status 3".
  if (const Error e = launcher.run())
    return post(instance, app, e.message());
  if (const int status = launcher.get_status(); status != 0)
    post(instance, app,
         format_string("the application ended with exit status %d", status));
}

} // namespace

std::string lut_generator_path() {
  return get_installation_path() + "/Contents/apps/CubeBaker";
}

std::string profile_fetcher_path() {
  return get_installation_path() + "/Contents/apps/StockLoader";
}

nonstd::expected<std::string, Error> make_preset_folder() {
  const std::string folder =
      temp_folder + "/korvanta-" + std::to_string(::geteuid());
  // A folder left from an earlier launch is accepted at this point; `mkdir` says nothing about its
  // owner or mode, so those are checked below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return nonstd::make_unexpected(
        access_error("cannot make the preset folder", folder));
  struct stat info {};
  // `lstat` does not follow symbolic links, so a link with this name fails the directory test even
  // if it leads to a directory.
  if (::lstat(folder.c_str(), &info) != 0)
    return nonstd::make_unexpected(
        access_error("cannot read the preset folder", folder));
  // No group or other permission bit may be set: 0700 & 077 is 0 and passes, while 0750 & 077 is
  // 050 and is refused.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & 077) != 0)
    return nonstd::make_unexpected(Error{
        ErrorCode::access_error, "the preset folder " + folder +
                                     " is not a private folder of this user"});
  return folder;
}

nonstd::expected<std::string, Error>
write_preset_file(const std::string &folder, const std::string &stem,
                  const std::string &document) {
  for (int n = 0; n < max_preset_names; ++n) {
    const std::string path = folder + "/" + stem +
                             (n == 0 ? "" : "_" + std::to_string(n)) +
                             ".kvpreset";
    // `O_EXCL` makes an existing name fail with `EEXIST`, so no file is overwritten and the next
    // suffix is tried. Any other failure ends the search at once. `O_CLOEXEC` keeps the descriptor
    // from surviving an exec into a child program.
    const int fd =
        ::open(path.c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST)
      continue;
    if (fd < 0)
      return nonstd::make_unexpected(
          access_error("cannot create the preset file", path));
    std::size_t written = 0;
    // `write` may accept less than it was given: if 4096 of 10000 bytes go out, the next round
    // sends the remaining 5904. A call interrupted by a signal is repeated.
    while (written < document.size()) {
      const ssize_t n_bytes =
          ::write(fd, document.data() + written, document.size() - written);
      if (n_bytes < 0 && errno == EINTR)
        continue;
      if (n_bytes <= 0)
        break;
      written += static_cast<std::size_t>(n_bytes);
    }
    // Built before `close`, which could replace `errno`. An empty document skips the loop and
    // counts as written.
    Error failure = written == document.size()
                        ? Error{ErrorCode::ok, {}}
                        : access_error("cannot write the preset file", path);
    // `close` can be the first call to report a delayed write error. An earlier failure is kept in
    // preference to this one.
    if (::close(fd) != 0 && !failure)
      failure = access_error("cannot write the preset file", path);
    if (!failure)
      return path;
    ::unlink(path.c_str());
    return nonstd::make_unexpected(failure);
  }
  return nonstd::make_unexpected(
      Error{ErrorCode::access_error,
            "no free preset file name for " + stem + " in " + folder});
}

void open_lut_generator(Interaction &instance) {
  const App app{"LUT Generator: ", lut_generator_path()};
  guarded(instance, app, [&] {
    platform::Launcher launcher;
    // The executable and the user are checked before the preset file is created, so a failure in
    // either leaves no file behind.
    if (const Error e = launcher.set_executable(app.path))
      return post(instance, app, e.message());
    const std::shared_ptr<platform::User> &user = instance.get_user();
    if (!user)
      return post(instance, app, "user container error");

    const auto folder = make_preset_folder();
    if (!folder)
      return post(instance, app, folder.error().message());
    std::ostringstream document;
    if (const Error e = instance.get_render_state().write_json(document, *user))
      return post(instance, app, e.message());
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now().time_since_epoch())
            .count();
    // Two launches within one second share a stem. For container "c" at second 5 the first file is
    // c_5.kvpreset and, while that exists, the second is c_5_1.kvpreset.
    const auto preset = write_preset_file(
        *folder, user->get_container() + "_" + std::to_string(seconds),
        document.str());
    if (!preset)
      return post(instance, app, preset.error().message());

    launcher.set_arguments({"-c", user->get_container(), "--title",
                            "Korvanta LUT Generator", "--gpu-lib-path",
                            get_gpu_lib_path(), "--installation-path",
                            get_installation_path(), "--profile-state-file",
                            *preset, "--scale-mode-off"});
    // The application reads the file by path, so removal is left to the handler. It captures its
    // own copy of the path.
    launcher.set_completion_handler(
        [path = *preset](std::int32_t, std::int32_t) {
          ::unlink(path.c_str());
        });
    run(instance, app, launcher);
  });
}

void open_profile_fetcher(Interaction &instance) {
  const App app{"Profile fetcher: ", profile_fetcher_path()};
  guarded(instance, app, [&] {
    platform::Launcher launcher;
    if (const Error e = launcher.set_executable(app.path))
      return post(instance, app, e.message());
    // Without a user there is no container to pass on, and the launch ends without a message.
    const std::shared_ptr<platform::User> &user = instance.get_user();
    if (!user)
      return;

    std::vector<std::string> arguments{"--container", user->get_container(),
                                       "--title", "Korvanta Halation",
                                       "--scale-mode-off"};
    // Only the variable's presence counts; a value of "0" turns the option on as well.
    if (std::getenv("KORVANTA_TEST_MODE_PROFILES") != nullptr)
      arguments.emplace_back("--published-mode");
    if ((instance.get_tool_mask() & mask::print_media) == 0)
      arguments.emplace_back("--disable-print-media");
    launcher.set_arguments(arguments);
    // Profiles downloaded meanwhile are loaded afresh.
    launcher.set_completion_handler([](std::int32_t, std::int32_t) {
      get_camera_profile_cache().clear();
      get_film_profile_cache().clear();
    });
    run(instance, app, launcher);
  });
}

} // namespace korvanta::ofx

// A stand-in for the companion applications. It records how it was started into
// $KORVANTA_FAKE_APP_RECORD/<its name>-<pid>.txt, one line per fact:
//   argv <argument>                 each argument after the program name, in
//   order env QT_SCALE_FACTOR=<value>     or "env QT_SCALE_FACTOR unset" preset
//   <mode> <folder mode> <bytes> <head>   for the file after
//   --profile-state-file, where
//                                   head is its first 40 bytes without white
//                                   space; or "preset missing"
// Then it waits while $KORVANTA_FAKE_APP_HOLD names a file that does not exist
// yet (at most 60 s), and exits with $KORVANTA_FAKE_APP_EXIT (0 without it).

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::string octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%o", mode & 0777u);
  return text;
}

std::string preset_line(const std::string &path) {
  struct stat file {
  }, folder{};
  if (::lstat(path.c_str(), &file) != 0 ||
      ::lstat(std::filesystem::path(path).parent_path().c_str(), &folder) != 0)
    return "preset missing";
  std::ifstream in(path, std::ios::binary);
  std::string bytes(40, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  std::string head;
  for (const char c : bytes)
    if (!std::isspace(static_cast<unsigned char>(c)))
      head += c;
  return "preset " + octal(file.st_mode) + " " + octal(folder.st_mode) + " " +
         std::to_string(file.st_size) + " " + head;
}

} // namespace

int main(int argc, char **argv) {
  const char *record = std::getenv("KORVANTA_FAKE_APP_RECORD");
  if (record != nullptr) {
    std::ostringstream out;
    for (int i = 1; i < argc; ++i)
      out << "argv " << argv[i] << "\n";
    for (int i = 1; i + 1 < argc; ++i)
      if (std::string(argv[i]) == "--profile-state-file")
        out << preset_line(argv[i + 1]) << "\n";
    const char *scale = std::getenv("QT_SCALE_FACTOR");
    out << (scale ? "env QT_SCALE_FACTOR=" + std::string(scale)
                  : std::string("env QT_SCALE_FACTOR unset"))
        << "\n";
    const std::filesystem::path name =
        std::filesystem::path(argv[0]).filename().string() + "-" +
        std::to_string(::getpid()) + ".txt";
    const std::filesystem::path target = std::filesystem::path(record) / name;
    const std::filesystem::path partial = target.string() + ".partial";
    std::ofstream(partial) << out.str();
    std::filesystem::rename(partial, target); // whole records only
  }
  if (const char *hold = std::getenv("KORVANTA_FAKE_APP_HOLD")) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(hold) &&
           std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const char *status = std::getenv("KORVANTA_FAKE_APP_EXIT");
  return status ? std::atoi(status) : 0;
}

#include <korvanta/gpu/bundle.h>

#include <dlfcn.h>

#include <filesystem>

namespace korvanta {

namespace {
constexpr const char* installed_bundle = "/usr/OFX/Plugins/KorvantaHalationCuda_x86_64_v7.ofx.bundle";
constexpr const char* module_file = "/Contents/Resources/default.fatbin";
}  // namespace

std::string get_gpu_lib_path() {
  static const std::string path = [] {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&get_gpu_lib_path), &info) && info.dli_fname) {
      const std::filesystem::path binary = std::filesystem::weakly_canonical(info.dli_fname);
      const std::filesystem::path platform = binary.parent_path();
      const std::filesystem::path contents = platform.parent_path();
      if (platform.filename() == "Linux-x86-64" && contents.filename() == "Contents")
        return contents.parent_path().string() + module_file;
    }
    return std::string(installed_bundle) + module_file;
  }();
  return path;
}

}  // namespace korvanta

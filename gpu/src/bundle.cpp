/*
 * Builds the kernel library's path inside the bundle once, then returns copies.
 */
#include <korvanta/gpu/bundle.h>

#include <korvanta/common/platform.h>

namespace korvanta {

std::string get_gpu_lib_path() {
  static const std::string path = get_bundle_path() + "/Contents/Resources/default.fatbin";
  return path;
}

}  // namespace korvanta

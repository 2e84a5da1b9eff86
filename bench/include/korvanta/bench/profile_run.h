#pragma once
// What the profile kernels' benchmarks share besides the kernel run: a profile file written with
// the bench's own key in the product's key file.
// Needs the tests folder on the include path (the fixture writer of the user tests).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <korvanta/bench/kernel_run.h>
#include <korvanta/common/globals.h>

#include "user/lut_fixture.h"

namespace korvanta::bench {

/// A fresh folder holding `file_name`: a profile of `tables` tables of 64 points per axis
/// (r², g, 1 − b); `clut` marks a camera profile.
inline std::string write_profile_folder(const std::string& file_name, bool clut, std::size_t tables) {
  const auto key = korvanta::testing::test_key();
  std::filesystem::create_directories(std::filesystem::path(profile_cipher_key_path()).parent_path());
  std::ofstream(profile_cipher_key_path(), std::ios::binary)
      .write(reinterpret_cast<const char*>(key.data()), static_cast<std::streamsize>(key.size()));
  std::string pattern = (std::filesystem::temp_directory_path() / "korvanta-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  const auto curve = [](float r, float g, float b) { return std::array{r * r, g, 1 - b}; };
  const std::vector payloads(tables, korvanta::testing::make_square_lut_png(8, curve));
  korvanta::testing::write_lut_file(pattern + "/" + file_name, clut, {{"nsid", "bench"}}, payloads);
  return pattern;
}

}  // namespace korvanta::bench

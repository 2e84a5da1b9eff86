#pragma once
// The product's profile key setting for the profile kernels' tests.

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <korvanta/common/globals.h>

#include "user/lut_fixture.h"

namespace korvanta::test {

/// Writes the product's key setting with the test key before its first use.
/// Test processes run in parallel and read the same file, so the key is written
/// beside it and renamed into place: a reader sees the whole key or none.
inline void install_test_key() {
  static const bool installed = [] {
    const auto key = testing::test_key();
    const std::filesystem::path path = profile_cipher_key_path();
    std::filesystem::create_directories(path.parent_path());
    const auto staged = path.string() + "." + std::to_string(::getpid());
    std::ofstream(staged, std::ios::binary)
        .write(reinterpret_cast<const char*>(key.data()), static_cast<std::streamsize>(key.size()));
    std::filesystem::rename(staged, path);
    return true;
  }();
  (void)installed;
}

}  // namespace korvanta::test

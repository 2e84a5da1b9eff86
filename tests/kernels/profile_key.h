#pragma once
// The product's profile key setting for the profile kernels' tests.

#include <filesystem>
#include <fstream>

#include <korvanta/common/globals.h>

#include "user/lut_fixture.h"

namespace korvanta::test {

/// Writes the product's key setting with the test key before its first use.
inline void install_test_key() {
  static const bool installed = [] {
    const auto key = testing::test_key();
    std::filesystem::create_directories(std::filesystem::path(profile_cipher_key_path()).parent_path());
    std::ofstream(profile_cipher_key_path(), std::ios::binary)
        .write(reinterpret_cast<const char*>(key.data()), static_cast<std::streamsize>(key.size()));
    return true;
  }();
  (void)installed;
}

}  // namespace korvanta::test

#pragma once

// The valid CLUT and MLUT files that the LUT cache harness reads through a cache folder, made
// alike by the seed writer so that its metadata seeds describe them: same bytes, same stamp.

#include "lut_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace korvanta::fuzz {

inline std::vector<std::uint8_t> source_lut_image() {
    return testing::make_square_lut_png(2, [](float r, float g, float b) { return std::array{r, g, b}; });
}

/// Writes `folder`/source.clut and source.mlut with a fixed modification time.
inline void write_lut_sources(const std::filesystem::path& folder, std::string& clut, std::string& mlut) {
    clut = (folder / "source.clut").string();
    mlut = (folder / "source.mlut").string();
    const std::vector<std::pair<std::string, std::string>> attributes = {
        {"id", "k5207"}, {"caption", "Stock"}, {"expandBlendingMode", "1"}, {"expandImpact", "0.5"}};
    const auto image = source_lut_image();
    testing::write_lut_file(clut, true, attributes, {image});
    testing::write_lut_file(mlut, false, attributes, {image, testing::make_lut_png(8, 3)});
    const timespec stamp[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
    for (const std::string& path : {clut, mlut})
        if (::utimensat(AT_FDCWD, path.c_str(), stamp, 0) != 0) std::abort();
}

}  // namespace korvanta::fuzz

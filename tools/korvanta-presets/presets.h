#pragma once
// The preset index files the bundle ships, written through the state's own serializers so that
// their keys and class versions are those the plug-in reads.

#include <filesystem>
#include <string>
#include <vector>

namespace korvanta::tools {

struct PresetFile {
    std::filesystem::path relative_path;  ///< below the bundle's Contents/Resources/profiles
    std::string text;
};

/// Every index file, in a fixed order.
std::vector<PresetFile> make_preset_files();

}  // namespace korvanta::tools

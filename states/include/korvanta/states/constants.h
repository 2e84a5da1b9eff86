#pragma once

/// Constants shared by the source files that work with the state. Each source file that
/// includes this header holds its own copy, built by its static initialiser.

#include "korvanta/states/color_matrices.h"

#include <string>
#include <vector>

namespace korvanta {

const std::string base64_alphabet{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"};

/// The labels of the preset groups.
const std::vector<std::string> preset_group_labels{"Cinematic", "Photo"};

}  // namespace korvanta

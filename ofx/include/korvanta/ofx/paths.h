#pragma once

/// Where the installed bundle lies: found from the plug-in binary itself, never asked of the
/// host or the environment.

#include <string>

namespace korvanta::ofx {

/// The bundle folder that holds the plug-in binary (the installed location when the binary
/// lies outside a bundle).
std::string get_installation_path();

/// The bundle's GPU kernel module, "<bundle>/Contents/Resources/default.fatbin".
std::string get_gpu_lib_path();

}  // namespace korvanta::ofx

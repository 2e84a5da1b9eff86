#pragma once
// Where the GPU kernel module lies.

#include <string>

namespace korvanta {

/// The module file of the bundle that holds the binary this code runs in
/// (<bundle>/Contents/Linux-x86-64/<binary>): "<bundle>/Contents/Resources/default.fatbin"; the
/// installed bundle under /usr/OFX/Plugins when the binary is not inside a bundle. Never empty.
std::string get_gpu_lib_path();

}  // namespace korvanta

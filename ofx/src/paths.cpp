/*
 * Forwards two path queries to functions of the bundle and platform code.
 */
#include "korvanta/ofx/paths.h"

#include "korvanta/common/platform.h"
#include "korvanta/gpu/bundle.h"

namespace korvanta::ofx {

std::string get_installation_path() { return get_bundle_path(); }

// The qualifier is needed: an unqualified call would find this very function and recurse without
// end.
std::string get_gpu_lib_path() { return korvanta::get_gpu_lib_path(); }

}  // namespace korvanta::ofx

#pragma once
// The contract between the stand-in and a kernel module: a module is a shared object that exports
// kvch_module_table(), which lists its kernels. Each kernel declares its parameter sizes and runs a
// range of blocks of a launch.

#include <cstddef>

namespace korvanta::cuda_host::abi {

inline constexpr unsigned module_magic = 0x4b56434du;  // "KVCM"
inline constexpr unsigned module_version = 3;

struct LaunchShape {
  unsigned grid[3];
  unsigned block[3];
  unsigned segments;  // pieces each thread row is cut into, of whole blocks (1 to grid[0])
};

/// Bits of a launch's flags.
enum : unsigned {
  /// The strict mode of tests: every texel access checks its bounds and traps outside.
  strict_mode = 1u,
};

/// Runs part of a launch. Without an `order`, items [first, end) in launch order: item n is
/// segment n % segments of thread row n / segments, a thread row being every thread of one grid
/// y (y fastest, then z) across the grid's x, and a segment the rows of blocks
/// [s * grid[0] / segments, (s + 1) * grid[0] / segments). With an `order`, the blocks order[first]
/// to order[end - 1] instead (numbered x fastest, then y, then z), in that order. `params` holds
/// one pointer per declared parameter. A device fault (a trap) ends the range and stores its
/// CUresult in *fault.
using RunBlocks = void (*)(const LaunchShape& shape, void* const* params, const unsigned long long* order,
                           unsigned long long first, unsigned long long end, unsigned flags, int* fault);

struct KernelEntry {
  const char* name;
  unsigned param_count;
  const size_t* param_sizes;
  const size_t* param_alignments;
  RunBlocks run;
};

struct ModuleTable {
  unsigned magic;
  unsigned version;
  size_t kernel_count;
  const KernelEntry* kernels;
};

/// Name of the symbol a module exports: `extern "C" const ModuleTable* kvch_module_table()`.
inline constexpr const char* module_table_symbol = "kvch_module_table";

}  // namespace korvanta::cuda_host::abi

#pragma once
// Process-wide state of the CUDA stand-in. One mutex guards every registry; launches take it only
// to validate their handles, never while kernels run.

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <korvanta/cuda_host/configure.h>
#include <korvanta/cuda_host/module_abi.h>
#include <korvanta/cuda_host/objects.h>

struct kvch_context {
  int device;
};

struct kvch_stream {
  CUcontext context;
};

struct kvch_event {};

struct kvch_array {
  cudaChannelFormatDesc format;
  korvanta::cuda_host::ElementKind kind;
  size_t element_size;
  size_t extent[3];  // width, height, depth in elements (1 for absent dimensions)
  int dimensions;    // 1, 2 or 3
  size_t row_pitch;
  size_t slice_pitch;
  size_t bytes;
  unsigned char* data;
  int device;
  void* raw;
  unsigned int flags;
};

struct kvch_function {
  const korvanta::cuda_host::abi::KernelEntry* entry;
  struct kvch_module* module;
};

struct kvch_module {
  void* handle;
  CUcontext context;
  std::unordered_map<std::string, kvch_function> functions;
};

namespace korvanta::cuda_host {

struct Allocation {
  size_t size;
  void* raw;  // null for registered host memory, which the caller owns
  int device;
};

struct State {
  std::mutex mutex;
  Config config;
  long allocations_left = -1;
  std::vector<size_t> device_used;  // bytes allocated per device
  std::set<CUcontext> contexts;
  std::set<CUstream> streams;
  std::set<cudaEvent_t> events;
  std::set<cudaArray_t> arrays;
  std::set<TextureObject*> textures;
  std::set<SurfaceObject*> surfaces;
  std::set<CUmodule> modules;
  std::set<CUfunction> functions;
  std::map<std::uintptr_t, Allocation> allocations;  // keyed by base address
};

/// The process-wide state. Never destroyed, so that objects released by other libraries' static
/// destructors at exit still find it.
State& state();

/// Device ordinal of the calling thread's current context, or 0 without one.
int current_device();
/// The calling thread's current context, or null.
CUcontext current_context();

/// Takes one allocation from the fault-injection budget and the device's memory; false when the
/// allocation must fail. Called with the state mutex held.
bool reserve_memory(State& s, int device, size_t bytes);
/// Returns memory taken by reserve_memory. Called with the state mutex held.
void release_memory(State& s, int device, size_t bytes);

/// Whether [address, address + size) lies inside one device allocation. Called with the mutex held.
bool inside_allocation(const State& s, const void* address, size_t size);

/// Whether a copy of this kind reads, or writes, device memory.
inline bool device_source(cudaMemcpyKind kind) {
  return kind == cudaMemcpyDeviceToHost || kind == cudaMemcpyDeviceToDevice;
}
inline bool device_target(cudaMemcpyKind kind) {
  return kind == cudaMemcpyHostToDevice || kind == cudaMemcpyDeviceToDevice;
}

/// Whether a stream handle is usable: null (the default stream) or a live stream.
bool valid_stream(const State& s, cudaStream_t stream);

/// Host memory aligned to 256 bytes, as CUDA aligns device memory, with no promised content (as on
/// a GPU); in the strict mode filled with the NaN pattern, every byte 0xff. Called without the
/// state mutex: the fill runs on the worker pool.
struct AlignedBlock {
  void* raw;
  unsigned char* data;
};
AlignedBlock allocate_block(size_t bytes);
/// Returns a block of allocate_block(bytes); large blocks are kept for reuse.
void free_block(const AlignedBlock& block, size_t bytes);

/// Worker count in effect for launches and copies.
unsigned worker_count();
/// The same, of a configuration; called with the state mutex held.
unsigned workers_of(const Config& config);

/// Work on items [first, end) of a parallel task; a fault stores its CUresult in *fault.
using Task = void (*)(void* context, unsigned long long first, unsigned long long end, int* fault);

/// Runs `task` over items [0, items) in chunks of `chunk` items on up to `workers` threads of the
/// worker pool (the calling thread among them) and returns when all have run: CUDA_SUCCESS, or the
/// fault of a chunk, after which no further chunk starts.
int run_parallel(Task task, void* context, unsigned long long items, unsigned long long chunk, unsigned workers);

/// Copies `rows` rows of `width` bytes between pitched ranges on the worker pool; rows of a large
/// copy are cut into pieces, so that one long row is shared too.
void copy_rows(unsigned char* dst, size_t dst_pitch, const unsigned char* src, size_t src_pitch, size_t width,
               size_t rows);

/// Fills `bytes` bytes with `value` on the worker pool.
void fill_bytes(unsigned char* data, size_t bytes, unsigned char value);

/// The byte of the strict mode's fill: all bits set reads as NaN in float and half texels.
inline constexpr unsigned char nan_pattern = 0xff;

}  // namespace korvanta::cuda_host

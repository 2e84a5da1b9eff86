/*
 * Finds GPU kernels by name and launches them on a queue. Building a cuda::Function makes the
 * queue's context current and takes the kernel from a cache shared by the whole process, loading
 * its module and reading its parameter sizes on a miss. Each execute then lets the caller's block
 * encode the arguments and return the work size, checks the arguments against the cached sizes and
 * launches. The public Command and Function at the end forward to this, and share one command
 * record that carries the context and the wait flag.
 */
#include "function.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include <korvanta/common/hash.h>
#include <korvanta/gpu/bundle.h>
#include <korvanta/gpu/texture_holder.h>

#include "check.h"
#include "encoder.h"

namespace korvanta::cuda {

namespace {

// A resolved kernel and the sizes of its parameters as the module declares them.
struct Kernel {
  CUfunction function;
  std::vector<std::size_t> param_sizes;
};

// The declared parameter sizes, by index until the driver reports no further parameter.
std::vector<std::size_t> param_sizes(CUfunction kernel, const std::string& kernel_name) {
  // For a kernel of three parameters the calls for 0, 1 and 2 each add a size and the call for 3
  // ends the loop. Any other error throws; a kernel without parameters gives an empty list.
  std::vector<std::size_t> sizes;
  for (std::size_t i = 0;; ++i) {
    std::size_t offset = 0, size = 0;
    const CUresult result = cuFuncGetParamInfo(kernel, i, &offset, &size);
    if (result == CUDA_ERROR_INVALID_VALUE) return sizes;
    KORVANTA_CUDA_CHECK_KERNEL(kernel_name, result);
    sizes.push_back(size);
  }
}

// A queue and its context: a stream destroyed with its context may come back at the same address
// in another one.
using QueueKey = std::pair<CUstream, CUcontext>;

// Modules are loaded once per queue and path, kernels resolved once per queue and name; neither is
// ever released.
struct Caches {
  // Guards both maps. It stays locked through loading and resolving, so two threads that ask for
  // the same new kernel do not load its module twice.
  std::mutex mutex;
  std::map<QueueKey, std::unordered_map<std::string, Kernel>> kernels;
  std::map<QueueKey, std::unordered_map<std::uint64_t, CUmodule>> modules;
};

Caches& caches() {
  static Caches instance;
  return instance;
}

// Releases the two events of a waiting launch on every path.
struct LaunchEvents {
  // Null means not created, so if the second creation fails, only the first event is destroyed.
  cudaEvent_t start = nullptr;
  cudaEvent_t stop = nullptr;
  ~LaunchEvents() {
    if (start) cudaEventDestroy(start);
    if (stop) cudaEventDestroy(stop);
  }
};

}  // namespace

Function::Function(CommandRecord* command, const std::string& kernel_name, const std::string& library_path)
    : command_(command), kernel_name_(kernel_name), library_path_(library_path) {
  // The context must be current before the lookup: cuModuleLoad puts a module into whichever
  // context is current, and the cache files it under this queue's context.
  command_->push();
  block_max_ = command_->get_max_threads_per_block();
  Caches& cache = caches();
  std::unique_lock lock(cache.mutex);
  try {
    const QueueKey queue{command_->get_cu_command_queue(), command_->get_command_context()};
    auto& kernels = cache.kernels[queue];
    if (auto found = kernels.find(kernel_name_); found != kernels.end()) {
      kernel_ = found->second.function;
      // Points into the cache entry itself. An unordered_map does not move its elements when it
      // grows and no entry is erased, so execute can read the sizes later without the lock.
      param_sizes_ = &found->second.param_sizes;
    } else {
      const std::string p_path = library_path_.empty() ? get_gpu_lib_path() : library_path_;
      auto& modules = cache.modules[queue];
      const std::uint64_t key = fnv1a64(p_path);
      CUmodule module = nullptr;
      if (auto loaded = modules.find(key); loaded != modules.end()) {
        module = loaded->second;
      } else {
        try {
          KORVANTA_CUDA_CHECK(cuModuleLoad(&module, p_path.c_str()));
        } catch (const std::runtime_error& e) {
          throw std::runtime_error(std::string(e.what()) + " module: " + p_path);
        }
        // Stored only after a successful load, so a path that failed is tried again by the next
        // Function that asks for it.
        modules.emplace(key, module);
      }
      try {
        KORVANTA_CUDA_CHECK(cuModuleGetFunction(&kernel_, module, kernel_name_.c_str()));
      } catch (const std::runtime_error& e) {
        throw std::runtime_error(std::string(e.what()) + " kernel: " + kernel_name_);
      }
      auto sizes = param_sizes(kernel_, kernel_name_);
      param_sizes_ = &kernels.emplace(kernel_name_, Kernel{kernel_, std::move(sizes)}).first->second.param_sizes;
    }
  } catch (...) {
    // The quiet pop restores the caller's context while the first error stays the one that is
    // reported.
    pop_quietly();
    throw;
  }
  command_->pop();
}

void Function::execute(const korvanta::Function::Block& block) {
  ScopedPush push(*command_);
  // The encoder has to outlive the launch call, because args_ holds pointers to copies that it
  // owns. The driver takes its own copy of the arguments during cuLaunchKernel.
  auto encoder = std::make_shared<CommandEncoder>(kernel_, *this);
  const CommandEncoder::Size size = block(*encoder);
  const CommandEncoder::ComputeSize compute_size = encoder->get_compute_size(size);
  // Every argument against the kernel's declared parameter: a GPU would read a wrong-sized value
  // as whatever bytes lie there.
  KORVANTA_CUDA_CHECK_KERNEL(kernel_name_, encoder->check_arguments(*param_sizes_));
  LaunchEvents events;
  cudaEvent_t& start = events.start;
  cudaEvent_t& stop = events.stop;
  if (command_->wait_until_completed) {
    KORVANTA_CUDA_CHECK_KERNEL(kernel_name_, cudaEventCreate(&start));
    KORVANTA_CUDA_CHECK_KERNEL(kernel_name_, cudaEventCreate(&stop));
    KORVANTA_CUDA_CHECK_KERNEL(kernel_name_, cudaEventRecord(start, nullptr));
  }
  // The grid is given in blocks, not threads. The 0 asks for no dynamic shared memory, and the
  // last null is the packed form of arguments, not used as args_ gives a pointer per parameter.
  KORVANTA_CUDA_CHECK_KERNEL(kernel_name_,
      cuLaunchKernel( kernel_, compute_size.grid.width, compute_size.grid.height, compute_size.grid.depth, compute_size.block.width, compute_size.block.height, compute_size.block.depth, 0, command_->get_cu_command_queue(), encoder->args_.data(), nullptr));
  if (command_->wait_until_completed) {
    KORVANTA_CUDA_CHECK_KERNEL(kernel_name_, cudaEventRecord(stop, nullptr));
    KORVANTA_CUDA_CHECK_KERNEL(kernel_name_, cudaEventSynchronize(stop));
  }
}

}  // namespace korvanta::cuda

namespace korvanta {

Command::Command(const void* command_queue, bool wait_until_completed)
    : command_(std::make_shared<cuda::CommandRecord>(command_queue, wait_until_completed)) {}

Command::~Command() = default;

// The flag is read at each launch from the record the back end also points to, so a change applies
// from the next execute.
void Command::set_wait_completed(bool wait_until_completed) { command_->wait_until_completed = wait_until_completed; }

bool Command::get_wait_completed() const { return command_->wait_until_completed; }

std::array<int, 3> Command::get_max_texture_size(TextureDesc::Type type) const {
  return command_->get_max_texture_size(type);
}

const void* Command::get_command_queue() const { return command_->get_cu_command_queue(); }

std::shared_ptr<TextureHolder> Command::make_texture(std::size_t width, std::size_t height, std::size_t depth) const {
  TextureDesc desc;
  desc.width = width;
  desc.height = height;
  desc.depth = depth;
  desc.channels = 4;
  desc.mem_flags = 1;
  // Depth is tested first: 64x1x4 is 3-D, 64x1x1 is 1-D and 64x64x1 is 2-D. A depth of 0 counts
  // like 1.
  desc.type = depth >= 2 ? TextureDesc::type_3d : height == 1 ? TextureDesc::type_1d : TextureDesc::type_2d;
  desc.pixel_format = TextureDesc::rgba_float;
  return TextureHolder::Make(get_command_queue(), desc);
}

// The Command base is built first, so command_ exists when the back end takes its raw pointer, and
// it is destroyed after function_.
Function::Function(const void* command_queue, const std::string& kernel_name, bool wait_until_completed,
                   const std::string& library_path)
    : Command(command_queue, wait_until_completed),
      function_(std::make_shared<cuda::Function>(command_.get(), kernel_name, library_path)) {}

Function::~Function() = default;

std::size_t Function::get_block_max_size() const { return function_->block_max(); }

CommandEncoder::ComputeSize Function::get_compute_size(const std::shared_ptr<TextureHolder>& texture) const {
  const TextureDesc desc = texture->get_desc();
  return get_compute_size(desc.width, desc.height, desc.depth);
}

CommandEncoder::ComputeSize Function::get_compute_size(const CommandEncoder::Size& size) const {
  return get_compute_size(size.width, size.height, size.depth);
}

CommandEncoder::ComputeSize Function::get_compute_size(std::size_t width, std::size_t height,
                                                       std::size_t depth) const {
  // The sizing rule lives in the encoder, so a temporary one is built just to ask it; no argument
  // is set and nothing is launched.
  cuda::CommandEncoder encoder(function_->kernel(), *function_);
  return encoder.get_compute_size(width, height, depth);
}

void Function::execute(const Block& block) const { function_->execute(block); }

const std::string& Function::get_name() const { return function_->kernel_name(); }

const std::string& Function::get_library_path() const { return function_->library_path(); }

}  // namespace korvanta

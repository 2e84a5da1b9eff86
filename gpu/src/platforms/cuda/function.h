#pragma once
// Back end of `Command` and `Function`: the command record and the resolved kernel.

#include <cstddef>
#include <string>
#include <vector>

#include <korvanta/gpu/command.h>
#include <korvanta/cuda_host/cuda_api.h>

#include "context.h"

namespace korvanta::cuda {

/// The queue's context record followed by the wait flag.
struct CommandRecord : Context {
  CommandRecord(const void* command_queue, bool wait) : Context(command_queue), wait_until_completed(wait) {}
  bool wait_until_completed;
};

class Function {
 public:
  /// Resolves the kernel through the per-queue module and kernel caches.
  Function(CommandRecord* command, const std::string& kernel_name, const std::string& library_path);

  /// Launches the kernel with the arguments the block encodes.
  void execute(const korvanta::Function::Block& block);

  CommandRecord* command() const { return command_; }
  const std::string& kernel_name() const { return kernel_name_; }
  const std::string& library_path() const { return library_path_; }
  CUfunction& kernel() { return kernel_; }
  std::size_t block_max() const { return block_max_; }

 private:
  CommandRecord* command_;
  std::string kernel_name_;
  std::string library_path_;
  CUfunction kernel_ = nullptr;
  // The kernel's declared parameter sizes, kept by the kernel cache.
  const std::vector<std::size_t>* param_sizes_ = nullptr;
  std::size_t block_max_ = 8;
};

}  // namespace korvanta::cuda

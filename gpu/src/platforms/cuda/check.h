#pragma once
// The CUDA check: a failing call throws std::runtime_error with its location, code, name, the
// kernel it served and the literal text of the call.

#include <string>

#include <korvanta/cuda_host/cuda_api.h>

namespace korvanta::cuda {

[[noreturn]] void throw_cuda_error(int code, const char* file, int line, const std::string& kernel_name,
                                   const char* call);

inline void check(CUresult result, const char* file, int line, const std::string& kernel_name, const char* call) {
  if (result != CUDA_SUCCESS) throw_cuda_error(static_cast<int>(result), file, line, kernel_name, call);
}
inline void check(cudaError_t result, const char* file, int line, const std::string& kernel_name,
                  const char* call) {
  if (result != cudaSuccess) throw_cuda_error(static_cast<int>(result), file, line, kernel_name, call);
}

}  // namespace korvanta::cuda

/// Checks a CUDA call made for `kernel_name` (empty outside launches).
#define KORVANTA_CUDA_CHECK_KERNEL(kernel_name, call) \
  ::korvanta::cuda::check((call), __FILE__, __LINE__, (kernel_name), #call)
#define KORVANTA_CUDA_CHECK(call) KORVANTA_CUDA_CHECK_KERNEL(std::string(), call)

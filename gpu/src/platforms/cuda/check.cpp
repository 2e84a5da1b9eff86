#include "check.h"

#include <stdexcept>

namespace korvanta::cuda {

void throw_cuda_error(int code, const char* file, int line, const std::string& kernel_name, const char* call) {
  // Driver and runtime codes share their values for every failure the layer meets.
  const char* name = cudaGetErrorName(static_cast<cudaError_t>(code));
  std::string text = "CUDA error at ";
  text += file;
  text += ":" + std::to_string(line) + " " + std::to_string(code) + "(" + (name ? name : "") +
          "), kernel: " + kernel_name + "; " + ": " + call;
  throw std::runtime_error(text);
}

}  // namespace korvanta::cuda

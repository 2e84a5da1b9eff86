#pragma once
// Grows bright areas: every channel takes the largest value of its neighbourhood ("kernel_dilate").

#include <korvanta/kernels/morph_kernel.h>

namespace korvanta {

class DilateKernel : public MorphKernel {
 public:
  DilateKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, std::size_t radius, std::size_t iterations,
               bool wait_until_completed = false, const std::string& library_path = "");
};

}  // namespace korvanta

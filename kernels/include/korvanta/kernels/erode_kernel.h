#pragma once
// The separable erosion ("kernel_erode"): every channel keeps the smallest value of its
// neighbourhood, a row pass and a column pass per iteration.

#include <cstddef>
#include <memory>
#include <string>

#include <korvanta/kernels/morph_kernel.h>

namespace korvanta {

class ErodeKernel : public MorphKernel {
 public:
  ErodeKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
              const std::shared_ptr<TextureHolder>& destination, std::size_t radius, std::size_t iterations,
              bool wait_until_completed = false, const std::string& library_path = "");
};

}  // namespace korvanta

#pragma once
// Evens out colourfulness: every pixel keeps its luminance and hue and takes the mean saturation of
// its neighbourhood ("kernel_saturation_average").

#include <korvanta/kernels/morph_kernel.h>

namespace korvanta {

class SaturationAverage : public MorphKernel {
 public:
  SaturationAverage(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, std::size_t radius, std::size_t iterations,
                    bool wait_until_completed = false, const std::string& library_path = "");
};

}  // namespace korvanta

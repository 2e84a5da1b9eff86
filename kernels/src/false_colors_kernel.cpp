#include <korvanta/common/globals.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/kernels/false_colors_kernel.h>
#include <korvanta/module/args/monitor.h>
#include <korvanta/module/kernel_names.h>

#include <cstdint>
#include <vector>

namespace korvanta {
namespace {

const std::vector<float>& palette() {
  static const std::vector<float> values = make_false_colors_palette();
  return values;
}

}  // namespace

FalseColorsKernel::FalseColorsKernel(const void* command_queue, const Options& options,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : Kernel(command_queue, module::names::false_color, source, destination, wait_until_completed, library_path),
      palette_buffer_(MemoryHolder::Make(command_queue, palette().data(), palette().size() * sizeof(float))),
      palette_size_(palette().size() / 3),
      options_(options) {}

FalseColorsKernel::~FalseColorsKernel() = default;

void FalseColorsKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::false_color;
  encoder.set(palette_buffer_, arg::palette);
  encoder.set(static_cast<std::int32_t>(palette_size_), arg::palette_size);
}

}  // namespace korvanta

#include <korvanta/kernels/blend_kernel.h>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

BlendKernel::BlendKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination,
                         const std::shared_ptr<TextureHolder>& overlay, const std::shared_ptr<TextureHolder>& mask,
                         float opacity, int first_option, int second_option, bool wait_until_completed,
                         const std::string& library_path)
    : Kernel(command_queue, module::names::blend, source, destination, wait_until_completed, library_path),
      overlay_(overlay),
      mask_(mask),
      opacity_(opacity),
      first_option_(first_option),
      second_option_(second_option) {
  if (!mask_) {
    TextureDesc desc;
    desc.width = 1;
    desc.height = 1;
    desc.pixel_format = TextureDesc::rgba_float;
    desc.type = TextureDesc::type_2d;
    desc.mem_flags = 1;
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    mask_ = desc.make(command_queue, white);
  }
}

void BlendKernel::set_opacity(float opacity) { opacity_ = opacity; }
void BlendKernel::set_overlay(const std::shared_ptr<TextureHolder>& overlay) { overlay_ = overlay; }

void BlendKernel::process() {
  if (!overlay_) {
    PassKernel(get_command_queue(), get_source(), get_destination(), get_wait_completed(), get_library_path())
        .process();
    return;
  }
  Kernel::process();
}

void BlendKernel::setup(CommandEncoder& encoder) {
  if (!overlay_) return;
  encoder.set(overlay_, 2);
  encoder.set(mask_ != nullptr, 3);
  encoder.set(opacity_, 4);
  encoder.set(static_cast<std::int32_t>(first_option_), 5);
  encoder.set(static_cast<std::int32_t>(second_option_), 6);
  encoder.set(mask_, 7);
}

}  // namespace korvanta

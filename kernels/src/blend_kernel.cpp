/*
 * Gives the blend kernel an overlay, a mask, an opacity and two option numbers besides the usual
 * source and destination. The overlay and the opacity can be exchanged between runs. Without an
 * overlay, process() becomes a plain copy of the source.
 */
#include <korvanta/kernels/blend_kernel.h>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/blend.h>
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
  // One white texel stands in for a mask that was not given, so setup() has a texture to bind. As
  // has_mask tests only the pointer, the kernel is told of a mask in this case too.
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
  // process() has already turned to the copy in this case; the test keeps a null overlay from
  // being bound if setup() is reached another way.
  if (!overlay_) return;
  namespace arg = module::blend;
  encoder.set(overlay_, arg::overlay);
  encoder.set(mask_ != nullptr, arg::has_mask);
  encoder.set(opacity_, arg::opacity);
  encoder.set(static_cast<std::int32_t>(first_option_), arg::first_option);
  encoder.set(static_cast<std::int32_t>(second_option_), arg::second_option);
  encoder.set(mask_, arg::mask);
}

}  // namespace korvanta

/*
 * Runs a morphology filter as separate row and column passes, repeated for the requested number of
 * iterations. Each iteration goes from the current input to a scratch texture and from there to
 * the destination, which then becomes the input of the next. The shader is chosen by the kernel
 * name given to the constructor, while the arguments are the same for each of them.
 */
#include <korvanta/kernels/morph_kernel.h>

#include <korvanta/gpu/math_types.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/morphology.h>

namespace korvanta {

namespace {

// Every morphology kernel takes the same arguments.
namespace arg = module::dilate;
// process() encodes with the dilate indices whatever kernel was named, so a differing layout has
// to stop the build.
static_assert(unsigned{arg::count} == module::erode::count && unsigned{arg::count} == module::saturation_average::count &&
              unsigned{arg::direction} == module::erode::direction &&
              unsigned{arg::direction} == module::saturation_average::direction);

}  // namespace

MorphKernel::MorphKernel(const void* command_queue, const std::string& kernel_name,
                         const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, std::size_t radius,
                         std::size_t iterations, bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path),
      radius_(radius),
      iterations_(iterations) {}

void MorphKernel::process() {
  std::shared_ptr<TextureHolder> input = get_source();
  const std::shared_ptr<TextureHolder> destination = get_destination();
  if (!destination) {
    get_encoder_size();  // the layer's error for a kernel without a texture to cover
    return;
  }
  if (iterations_ == 0) {
    // Nothing filters, but a distinct destination still receives the source.
    if (input && input != destination)
      PassKernel(get_command_queue(), input, destination, get_wait_completed(), get_library_path()).process();
    return;
  }
  // The scratch texture copies the destination's size but holds half floats, whatever the
  // destination's own format.
  TextureDesc desc = destination->get_desc();
  desc.pixel_format = TextureDesc::rgba_half;
  desc.mem_flags = 8;
  std::shared_ptr<TextureHolder> scratch = TextureHolder::Make(get_command_queue(), desc);
  const auto radius = static_cast<std::int32_t>(radius_);
  const math::int2 rows{1, 0};
  const math::int2 columns{0, 1};
  // Three iterations make six passes. The source is read only by the first row pass, and the
  // destination is written only after that pass has finished with its input, so source and
  // destination may be the same texture.
  for (std::size_t i = 0; i < iterations_; ++i) {
    execute([&](CommandEncoder& encoder) {
      encoder.set(input, arg::source);
      encoder.set(scratch, arg::destination);
      encoder.set(radius, arg::radius);
      encoder.set(rows, arg::direction);
      return CommandEncoder::Size::From(scratch);
    });
    execute([&](CommandEncoder& encoder) {
      encoder.set(scratch, arg::source);
      encoder.set(destination, arg::destination);
      encoder.set(radius, arg::radius);
      encoder.set(columns, arg::direction);
      return CommandEncoder::Size::From(destination);
    });
    input = destination;
  }
  scratch.reset();
}

}  // namespace korvanta

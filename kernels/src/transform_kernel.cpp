/*
 * Draws a texture scaled, shifted and rotated into another, and separately offers linear_light,
 * which fills a buffer from a texture. process picks a target first, draws into it, and copies it
 * back when source and destination are the same holder.
 */
#include <korvanta/kernels/transform_kernel.h>

#include <korvanta/gpu/command.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/transform.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace arg = module::transformation;

// Runs on the texture's own command queue, so the caller passes none. The caller shares ownership
// of the returned buffer.
std::shared_ptr<MemoryHolder> linear_light(const std::shared_ptr<TextureHolder>& texture, bool wait_until_completed,
                                           const std::string& library_path) {
  const void* queue = texture->get_command_queue();
  // Reserves 16 bytes per pixel with no row padding: a 1920 x 1080 texture takes 33,177,600 bytes.
  auto plane = MemoryHolder::Make(queue, nullptr, texture->get_width() * texture->get_height() * 16);
  Function(queue, module::names::linear_light, wait_until_completed, library_path)
      .execute([&](CommandEncoder& encoder) {
        encoder.set(texture, module::linear_light::source);
        encoder.set(plane, module::linear_light::linear);
        return CommandEncoder::Size::From(texture);
      });
  return plane;
}

TransformKernel::TransformKernel(const void* command_queue, const Options& options,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, module::names::transformation, source, destination, wait_until_completed, library_path),
      options_(options) {}

TransformKernel::~TransformKernel() = default;

void TransformKernel::process() {
  const std::shared_ptr<TextureHolder> destination = get_destination();
  // A missing destination makes the call do nothing; this must precede get_desc and the launch
  // size, which both need a texture.
  if (!destination) return;
  const std::shared_ptr<TextureHolder> source = get_source();
  // A kernel never reads a neighbour of the texture it writes: in place, it draws into a copy first.
  const bool in_place = source == destination;
  // The temporary takes the destination's description, so the copy back matches it pixel for
  // pixel. The test compares holder pointers, so in-place use must pass the same holder for both.
  const std::shared_ptr<TextureHolder> target =
      in_place ? TextureHolder::Make(get_command_queue(), destination->get_desc()) : destination;
  execute([&](CommandEncoder& encoder) {
    encoder.set(source, arg::source);
    encoder.set(target, arg::destination);
    encoder.set(options_.scale_x, arg::scale_x);
    encoder.set(options_.scale_y, arg::scale_y);
    encoder.set(options_.translate_x, arg::translate_x);
    encoder.set(options_.translate_y, arg::translate_y);
    encoder.set(options_.angle, arg::angle);
    return CommandEncoder::Size::From(target);
  });
  // The copy has to follow the draw, since until then the result exists just in the temporary.
  if (in_place) PassKernel(get_command_queue(), target, destination, get_wait_completed()).process();
}

}  // namespace korvanta

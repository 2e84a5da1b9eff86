/*
 * Finds edges by smoothing the source, running the derivative kernel on the result, and smoothing
 * the edges in turn. One blur object serves both smoothings with different radii. The destination
 * is written only in the last step, so it may be the source itself.
 */
#include <korvanta/kernels/edges_detector.h>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/fast_blur.h>
#include <korvanta/module/args/edges.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

EdgesDetector::EdgesDetector(const void* command_queue, const Options& options,
                             const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                             const std::string& library_path)
    : Kernel(command_queue, module::names::derivative_edges, source, destination, wait_until_completed, library_path),
      options_(options) {}

const EdgesDetector::Options& EdgesDetector::get_options() const { return options_; }

void EdgesDetector::process() {
  const std::shared_ptr<TextureHolder> source = get_source();
  if (!source) {
    get_encoder_size();  // the layer's error for a kernel without its texture
    return;
  }
  const void* queue = get_command_queue();
  const bool wait = get_wait_completed();
  const std::string& path = get_library_path();
  // More detail means less smoothing: details of 1 give a radius of 1, 0.8 gives 4 and 0 gives 16.
  // A value high enough to turn the radius negative makes FastBlur copy without blurring.
  const float radius = (1.0f - options_.details) * 15.0f + 1.0f;

  TextureDesc desc = source->get_desc();
  desc.pixel_format = TextureDesc::rgba_half;
  std::shared_ptr<TextureHolder> edges = TextureHolder::Make(queue, desc);
  auto blur = std::make_shared<FastBlur>(queue, nullptr, nullptr, radius, 0, wait, path);
  std::shared_ptr<TextureHolder> smoothed = make_texture(source->get_width(), source->get_height(), 1);
  blur->process(source, smoothed);
  execute([&](CommandEncoder& encoder) {
    namespace arg = module::derivative_edges;
    encoder.set(smoothed, arg::source);
    encoder.set(edges, arg::destination);
    encoder.set(options_.edge_width, arg::width);
    encoder.set(options_.edge_strength, arg::strength);
    return CommandEncoder::Size::From(edges);
  });
  smoothed.reset();
  // The new radius rebuilds the blur's weights, so it must be set after the first blur. The second
  // one runs in place on the edges.
  blur->set_radius(options_.edge_radius);
  blur->process(edges, edges);
  blur.reset();
  // The edges have the source's size in half floats; resampling fits them to a destination of
  // another size.
  ResampleKernel(queue, edges, get_destination(), ResampleKernel::bilinear, wait, path).process();
  edges.reset();
}

}  // namespace korvanta

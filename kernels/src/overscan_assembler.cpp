/*
 * Builds the film gate surround for a frame: an image and a mask put together from gate borders
 * and perforations. OverscanAssembler::make_layer() obtains the pieces and options from
 * get_pieces(), which asks the shared gates cache, and runs OverscanAssembleKernel once on them.
 * The frame supplies only its queue and description; its pixels are not read here. A missing
 * required piece ends the chain with a null layer.
 */
#include <korvanta/kernels/overscan_assembler.h>

#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/gates_cache.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace arg = module::korvanta_overscan;

OverscanAssembleKernel::OverscanAssembleKernel(
    const void* command_queue, const std::shared_ptr<TextureHolder>& source,
    const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<TextureHolder>& gate_left,
    const std::shared_ptr<TextureHolder>& gate_right, const std::shared_ptr<TextureHolder>& gate_top,
    const std::shared_ptr<TextureHolder>& gate_bottom, const std::shared_ptr<TextureHolder>& perforation_left,
    const std::shared_ptr<TextureHolder>& perforation_right, const Options& options, bool wait_until_completed,
    const std::string& library_path)
    : Kernel(command_queue, module::names::overscan, source, destination, wait_until_completed, library_path),
      options_(options),
      gate_left_(gate_left),
      gate_right_(gate_right),
      gate_top_(gate_top),
      gate_bottom_(gate_bottom),
      perforation_left_(perforation_left),
      perforation_right_(perforation_right) {}

OverscanAssembleKernel::~OverscanAssembleKernel() = default;

void OverscanAssembleKernel::process() {
  const std::shared_ptr<TextureHolder> destination = get_destination();
  // Uploaded again on each run as the raw bytes of Options, so the struct's layout has to match
  // what the shader reads.
  options_buffer_ = MemoryHolder::Make(get_command_queue(), &options_, sizeof options_);
  // Made on the first run with the destination's description and kept afterwards. The shader
  // writes it beside the image in the same pass, so the mask is valid only after process().
  if (!mask_) mask_ = TextureHolder::Make(get_command_queue(), destination->get_desc());
  // The destination is dereferenced without a test, so it must be set before process() is called.
  execute([&](CommandEncoder& encoder) {
    encoder.set(get_source(), arg::source);
    encoder.set(destination, arg::destination);
    encoder.set(gate_left_, arg::gate_left);
    encoder.set(gate_right_, arg::gate_right);
    encoder.set(gate_top_, arg::gate_top);
    encoder.set(gate_bottom_, arg::gate_bottom);
    encoder.set(perforation_left_, arg::perforation_left);
    encoder.set(perforation_right_, arg::perforation_right);
    encoder.set(mask_, arg::mask);
    encoder.set(options_buffer_, arg::options);
    return CommandEncoder::Size::From(destination);
  });
}

OverscanAssembler::OverscanAssembler(const std::shared_ptr<TextureHolder>& frame,
                                     const std::shared_ptr<const OverscanBundleDefinition>& bundle,
                                     const states::Overscan& overscan, double time)
    : frame_(frame), bundle_(bundle), overscan_(overscan), time_(time) {}

OverscanAssembleKernel::Options OverscanAssembler::make_options(const OverscanBundleDefinition& bundle,
                                                                const states::Overscan& overscan, float gate_width,
                                                                float right_perforation_width) {
  OverscanAssembleKernel::Options options;
  // The start is a fraction of the gate's width, measured from the left: a perforation 100 wide in
  // a gate 2000 wide starts at 1 - 0.05 = 0.95. gate_width must not be zero.
  options.perforation_right_start = 1.0f - right_perforation_width / gate_width;
  bool left = bundle.negative_perforation.left_side;
  bool right = bundle.negative_perforation.right_side;
  // The mirrored gate has its perforations on the other side; a gate without any stays without.
  if (overscan.flip) std::swap(left, right);
  constexpr int perforation_off = 2;
  // Switching perforations off only zeroes the weights; the perforation textures are still
  // required by get_pieces() and bound by the kernel.
  const float factor = overscan.perforation_mode == perforation_off ? 0.0f : 1.0f;
  options.perforation_left_weight = left ? factor : 0.0f;
  options.perforation_right_weight = right ? factor : 0.0f;
  // The bundle's offset is added to the user's exposure, so an exposure of 0 still applies the
  // offset.
  options.exposure = overscan.exposure + bundle.exposure_offset;
  return options;
}

std::shared_ptr<OverscanAssembler::Pieces> OverscanAssembler::get_pieces() {
  impl::gates_cache& cache = get_gates_cache();
  // The shared cache is given this bundle and state before anything is requested, and the same
  // values travel in the request together with the time.
  cache.set_bundle(bundle_);
  cache.set_state(overscan_);
  const void* queue = frame_->get_command_queue();
  const impl::gates_cache::Request request{bundle_, overscan_, time_};
  const auto gate = cache.get_gate_texture(queue, frame_->get_desc(), false, request);
  // Only the left and right borders are required. The top and bottom ones are passed on unchecked
  // and may be null.
  if (!gate || !gate->left || !gate->right) return nullptr;
  // Each perforation is requested with the description of the border on its side, so the gate has
  // to be fetched first. The last argument tells the sides apart: 0 for left, 1 for right.
  const auto left = cache.get_perforation_texture(queue, gate->left->get_desc(), true, request, 0);
  const auto right = cache.get_perforation_texture(queue, gate->right->get_desc(), true, request, 1);
  if (!left || !left->texture || !right || !right->texture) return nullptr;
  // The right perforation's real texture width is used, since it sets where that strip begins
  // within the gate.
  const auto options = make_options(*bundle_, overscan_, static_cast<float>(gate->desc.width),
                                    static_cast<float>(right->texture->get_width()));
  return std::make_shared<Pieces>(
      Pieces{gate->desc, gate->left, gate->right, gate->top, gate->bottom, left->texture, right->texture, options});
}

std::shared_ptr<OverscanAssembler::GateLayer> OverscanAssembler::make_layer() {
  const auto pieces = get_pieces();
  if (!pieces) return nullptr;
  const Pieces& p = *pieces;
  const void* queue = frame_->get_command_queue();
  // Takes its size from the gate's description, not the frame's, and serves as both source and
  // destination of the kernel.
  const auto image = TextureHolder::Make(queue, p.desc);
  OverscanAssembleKernel kernel(queue, image, image, p.left, p.right, p.top, p.bottom, p.perforation_left,
                                p.perforation_right, p.options);
  kernel.process();
  auto layer = std::make_shared<GateLayer>();
  layer->image = image;
  // The mask belongs to the local kernel; the layer takes a share of it before the kernel goes out
  // of scope.
  layer->mask = kernel.get_mask();
  return layer;
}

}  // namespace korvanta

/*
 * Adds bloom to a frame, working at reduced size. The frame is box-averaged into a scaled texture,
 * from which an edge mask and an emitter image are made; the two are combined, blurred widely into
 * a glow and blended with the original frame into the output. The scaled texture serves twice,
 * first as the small frame and then as the masked emitter, so the order in process() is binding.
 * The working textures are made at the start of process() and released at its end.
 */
#include <korvanta/kernels/film_bloom_kernel.h>

#include <cmath>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/edges_detector.h>
#include <korvanta/kernels/fast_blur.h>
#include <korvanta/states/state.h>

#include "gate.h"
#include <korvanta/module/args/bloom.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace {

constexpr int gaussian_kind = 0;

// Compares width and height alone; a texture of matching size is kept whatever the rest of the
// description says.
void keep_or_make(std::shared_ptr<TextureHolder>& texture, const TextureDesc& desc, const void* queue) {
  if (!texture || texture->get_width() != desc.width || texture->get_height() != desc.height)
    texture = desc.make(queue);
}

}  // namespace

FilmBloomKernel::FilmBloomKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : ResampleKernel(command_queue, source, destination, box_average),
      state_(std::make_unique<State>(state)),
      output_(destination) {
  // The working textures do not exist yet at construction. process() passes the real ones on each
  // run, and the setup blocks look up the members when their pass is encoded.
  mask_blender_ = std::make_shared<Kernel>(command_queue, module::names::glow_mask_blender, emitter_texture_, scaled_texture_,
                                           wait_until_completed, library_path);
  mask_blender_->setup_block = [this](CommandEncoder& encoder) { encoder.set(edges_texture_, module::glowMaskBlender::edges); };
  blender_ = std::make_shared<Kernel>(command_queue, module::names::glow_blender, glow_texture_, destination,
                                      wait_until_completed, library_path);
  blender_->setup_block = [this](CommandEncoder& encoder) {
    const states::Bloom& b = state_->bloom_options;
    namespace arg = module::glowBlender;
    encoder.set(get_source(), arg::original);
    encoder.set(emitter_texture_, arg::emitter);
    encoder.set(b.mask_view.mode, arg::mask_view);
    encoder.set(b.lights_mask_level.map(), arg::lights_level);
    encoder.set(b.impact.map(), arg::impact);
    encoder.set(b.saturation.map(), arg::saturation);
    // get_source() is dereferenced here, so a source must be set before this pass is encoded. The
    // mask itself may be unset.
    encoder.set(impl::gate_or_placeholder(overscan_mask_, *get_source(), get_command_queue()), arg::gate);
  };
}

FilmBloomKernel::~FilmBloomKernel() {
  blender_.reset();
  mask_blender_.reset();
  overscan_mask_.reset();
  release_textures();
  output_.reset();
  state_.reset();
}

void FilmBloomKernel::set_state(const State& state) { *state_ = state; }
void FilmBloomKernel::set_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { overscan_mask_ = mask; }
// Reports output_ rather than the base class's destination, because process() points the latter at
// the scaled texture.
std::shared_ptr<TextureHolder> FilmBloomKernel::get_destination() const { return output_; }
void FilmBloomKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) { output_ = destination; }

TextureDesc FilmBloomKernel::working_desc(const TextureDesc& source) {
  // A basic size that is not a positive number (a preset's 0) stands for the frame's own height,
  // as it does for halation, rather than leaving no working pixel.
  const float basic = state_->bloom_options.basic_size;
  // With a basic size of 1080, a 3840 x 2160 frame gets 1080 / 2160 = 0.5; if the shared factor is
  // 1, the working size is 1920 x 1080. A basic size of 4320 would give 2, which the cap below
  // brings back to 1, so the frame is not enlarged.
  float scale = basic > 0.0f ? basic / static_cast<float>(source.height) : 1.0f;
  scale *= impl::working_scale_factor(get_shared_params());
  // fmin also turns a NaN scale into 1; the working resolution never drops below 1 x 1.
  scale = std::fmin(scale, 1.0f);
  TextureDesc desc = source;
  // The cast truncates: a width of 1921 at scale 0.5 is 960.5 and becomes 960. fmax comes first
  // because converting a negative float to an unsigned integer is undefined.
  desc.width = std::max<std::size_t>(static_cast<std::size_t>(std::fmax(static_cast<float>(source.width) * scale, 0.0f)), 1);
  desc.height = std::max<std::size_t>(static_cast<std::size_t>(std::fmax(static_cast<float>(source.height) * scale, 0.0f)), 1);
  desc.mem_flags = 8;
  return desc;
}

FilmBloomEmitterKernel::Options FilmBloomKernel::emitter_options() const {
  const states::Bloom& b = state_->bloom_options;
  const states::BloomThresholds& t = b.bloom.thresholds;
  // With equal bounds the upper value counts as standing at the range's start, as a Range with
  // equal bounds maps to its lower end: the threshold is then 1 instead of a division by zero.
  const float span = t.max - t.min;
  const float fraction = span != 0.0f ? (t.upper_value - t.min) / span : 0.0f;
  const float diffusion = b.bloom.diffusion_amount.map();
  // Values are positional and must follow the field order of Options. With bounds 0 and 100 and an
  // upper value of 80, the fraction is 0.8 and the threshold 0.5 + 0.5 * 0.2 = 0.6; the full span
  // therefore runs from 1 down to 0.5. A diffusion of 0.5 makes the blur radius 6, and an edge
  // radius of 2 then becomes 12, so both grow with diffusion.
  return {0.5f + 0.5f * (1.0f - fraction), diffusion * 12.0f, b.bloom.brightness_amplify.map(),
          b.bloom.inverse_mask.edge_radius * diffusion * 12.0f, b.falloff.map()};
}

EdgesDetector::Options FilmBloomKernel::edge_options() const {
  const states::BloomEdgesMask& e = state_->bloom_options.edges_mask;
  return {e.details_radius.map(), e.edge_radius, e.edge_width, e.edge_strength};
}

float FilmBloomKernel::diffusion_radius() const { return states::Bloom::get_diffusion_radius_wide(state_->bloom_options); }

void FilmBloomKernel::prepare_textures() {
  const auto source = get_source();
  if (!source) return;
  const TextureDesc desc = working_desc(source->get_desc());
  const void* queue = get_command_queue();
  keep_or_make(scaled_texture_, desc, queue);
  keep_or_make(glow_texture_, desc, queue);
  keep_or_make(edges_texture_, desc, queue);
  TextureDesc emitter = desc;
  // The emitter gets half-float pixels, while the other three textures keep the source's format.
  emitter.pixel_format = TextureDesc::rgba_half;
  keep_or_make(emitter_texture_, emitter, queue);
}

void FilmBloomKernel::release_textures() {
  scaled_texture_.reset();
  glow_texture_.reset();
  edges_texture_.reset();
  emitter_texture_.reset();
}

void FilmBloomKernel::process() {
  prepare_textures();
  // The qualified call changes the base class's destination. An unqualified one would overwrite
  // output_, which the final blend writes to.
  Kernel::set_destination(scaled_texture_);
  Kernel::process();

  const void* queue = get_command_queue();
  const bool wait = get_wait_completed();
  const std::string& path = get_library_path();
  EdgesDetector(queue, edge_options(), nullptr, nullptr, wait, path).process(scaled_texture_, edges_texture_);
  FilmBloomEmitterKernel(queue, emitter_options(), nullptr, nullptr, wait, path)
      .process(scaled_texture_, emitter_texture_);
  // Overwrites the small frame with the masked emitter. The edge detector and the emitter kernel
  // have both read it by now; moving this step up would feed them the wrong image.
  mask_blender_->process(emitter_texture_, scaled_texture_);
  FastBlur(queue, nullptr, nullptr, diffusion_radius(), gaussian_kind, wait, path)
      .process(scaled_texture_, glow_texture_);
  blender_->process(glow_texture_, output_);
  // Has to come after the final blend, whose setup block still binds emitter_texture_.
  release_textures();
}

}  // namespace korvanta

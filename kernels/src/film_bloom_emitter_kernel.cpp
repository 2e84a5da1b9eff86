/*
 * Turns a frame into the light that a bloom spreads. FilmBloomEmitterKernel writes the thresholded
 * source into the destination, derives a blurred mask from that result through
 * FilmBloomInverseMask, then blurs, brightens and mask-blends the destination in place. The mask
 * texture is shared state: one pass fills it and the last one reads it, so the order of passes in
 * process() matters.
 */
#include <korvanta/kernels/film_bloom_emitter_kernel.h>

#include <korvanta/common/globals.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/kernels/fast_blur.h>
#include <korvanta/module/args/bloom.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace {

constexpr int gaussian_kind = 0;

// Source and destination equal in every field but the label.
bool same_desc(const std::shared_ptr<TextureHolder>& a, const std::shared_ptr<TextureHolder>& b) {
  return a && b && a->get_desc() == b->get_desc();
}

}  // namespace

FilmBloomInverseMask::FilmBloomInverseMask(const void* command_queue, float radius,
                                           const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination)
    : Kernel(command_queue, glow_reversed_edges_kernel_name, source, destination), radius_(radius) {}

void FilmBloomInverseMask::process() {
  Kernel::process();
  // Softens the mask just written, in place, so this has to follow the base pass. The radius is
  // the one given at construction.
  FastBlur(get_command_queue(), nullptr, nullptr, radius_, gaussian_kind, get_wait_completed(), get_library_path())
      .process(get_destination(), get_destination());
}

void FilmBloomInverseMask::setup(CommandEncoder& encoder) { encoder.set(true, module::glowReveresedEdges::reversed); }

FilmBloomEmitterKernel::FilmBloomEmitterKernel(const void* command_queue, const Options& options,
                                               const std::shared_ptr<TextureHolder>& source,
                                               const std::shared_ptr<TextureHolder>& destination,
                                               bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, module::names::glow_upper_threshold, source, destination, wait_until_completed, library_path),
      options_(options) {
  // Without a source there is no size to copy, so the mask stays null here and process() makes it
  // once a source is set.
  if (source) inverse_mask_ = source->get_desc().make(command_queue);
  inverse_mask_kernel_ =
      std::make_shared<FilmBloomInverseMask>(command_queue, options_.inverse_mask_radius, destination, inverse_mask_);
  brightness_kernel_ = std::make_shared<Kernel>(command_queue, module::names::glow_brightness, destination, destination,
                                                wait_until_completed, library_path);
  // The block captures this and reads options_ when the pass is encoded, so the kernel must stay
  // at its address. A brightness of 1 gives a gain of 2.5.
  brightness_kernel_->setup_block = [this](CommandEncoder& encoder) { encoder.set(options_.brightness * 2.5f, module::glowBrightness::gain); };
  blend_kernel_ = std::make_shared<Kernel>(command_queue, module::names::glow_blend_inverse_mask, destination, destination,
                                           wait_until_completed, library_path);
  // Reads the member at encode time, so a mask texture replaced in process() is the one bound.
  blend_kernel_->setup_block = [this](CommandEncoder& encoder) { encoder.set(inverse_mask_, module::glowBlendInverseMask::inverse_mask); };
}

FilmBloomEmitterKernel::~FilmBloomEmitterKernel() {
  blend_kernel_.reset();
  brightness_kernel_.reset();
  inverse_mask_kernel_.reset();
  inverse_mask_.reset();
}

void FilmBloomEmitterKernel::process() {
  const auto source = get_source();
  const auto destination = get_destination();
  // A null mask also counts as different, which covers construction without a source. An equal
  // description keeps the existing texture.
  if (source && !same_desc(inverse_mask_, source)) inverse_mask_ = source->get_desc().make(get_command_queue());
  Kernel::process();
  // Must run before the blur below: the mask is taken from the sharp thresholded image, which the
  // in-place blur then overwrites.
  inverse_mask_kernel_->process(destination, inverse_mask_);
  FastBlur(get_command_queue(), nullptr, nullptr, options_.blur_radius, gaussian_kind, get_wait_completed(),
           get_library_path())
      .process(destination, destination);
  brightness_kernel_->process(destination, destination);
  blend_kernel_->process(destination, destination);
}

void FilmBloomEmitterKernel::setup(CommandEncoder& encoder) {
  namespace arg = module::glowUpperThreshold;
  encoder.set(options_.threshold, arg::threshold);
  encoder.set(options_.falloff, arg::falloff);
}

}  // namespace korvanta

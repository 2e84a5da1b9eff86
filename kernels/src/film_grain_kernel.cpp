/*
 * Adds grain to a frame in three stages: soften the image, generate a grain field in its own
 * texture, and combine the two in a final pass. The field texture is kept between frames and
 * redrawn when its description or the generator options change, which spares the generator when
 * neither did. FilmGrainKernel owns that cache and the settings, while FilmGrainKernelImpl is
 * built for each frame to run the final pass.
 */
#include <korvanta/kernels/film_grain_kernel.h>

#include <algorithm>
#include <cmath>

#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/grain.h>
#include <korvanta/module/kernel_names.h>
#include <korvanta/states/state.h>

#include "grain.h"

namespace korvanta {

namespace arg = module::film_grain_resampler;

namespace {

// Working textures of the effect kernels.
constexpr int working_mem_flags = 8;

}  // namespace

namespace impl {

FilmGrainKernelImpl::FilmGrainKernelImpl(const void* command_queue, const State& state, bool is_8bit,
                                         const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination,
                                         const std::shared_ptr<TextureHolder>& grain_texture,
                                         const std::shared_ptr<TextureHolder>& overscan_mask,
                                         bool wait_until_completed, const std::string& library_path)
    : korvanta::Kernel(command_queue, is_8bit ? module::names::film_grain_resampler_8bit : module::names::film_grain_resampler,
             source, destination, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)),
      grain_texture_(grain_texture),
      overscan_mask_(overscan_mask) {}

FilmGrainKernelImpl::~FilmGrainKernelImpl() = default;

void FilmGrainKernelImpl::setup(CommandEncoder& encoder) {
  const states::Grain& g = state_->grain_options;
  // The destination is bound as an input too, so this pass reads what the destination already
  // holds before writing over it. The softening step must therefore come first.
  encoder.set(get_destination(), arg::source);
  encoder.set(grain_texture_, arg::grain);
  encoder.set(g.scale.map(), arg::size);
  encoder.set(grain_response_curve(g.amount), arg::amount);
  encoder.set(grain_response_curve(g.shadows), arg::shadows);
  encoder.set(grain_response_curve(g.midtones), arg::midtones);
  encoder.set(grain_response_curve(g.highlights), arg::highlights);
  if (overscan_mask_) {
    encoder.set(overscan_mask_, arg::gate);
  } else {
    // "No gate": the kernel lets everything pass through a 1 x 1 mask and never reads it.
    TextureDesc desc = get_source()->get_desc();
    desc.width = 1;
    desc.height = 1;
    // Held in a member so that the texture lives as long as this pass object, not just until
    // setup() returns.
    placeholder_ = desc.make(get_command_queue());
    encoder.set(placeholder_, arg::gate);
  }
}

}  // namespace impl

FilmGrainKernel::FilmGrainKernel(const void* command_queue, const State& state,
                                 const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                 const std::string& library_path)
    : Kernel(command_queue, module::names::pass, source, destination, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)),
      canvas_size_(state.grain_options.canvas_size) {
  // Derives the generator options. It assigns through state_, which therefore has to be created in
  // the initializer list first.
  update(state);
}

FilmGrainKernel::~FilmGrainKernel() = default;

void FilmGrainKernel::update(const State& state) {
  *state_ = state;
  // process() compares these with the options last drawn, so an update that leaves them equal
  // reuses the existing grain field.
  generator_options_ = grain_generator_options(state.grain_options);
}

void FilmGrainKernel::set_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { overscan_mask_ = mask; }

float FilmGrainKernel::canvas_scale() {
  float fx = 1.0f, fy = 1.0f;
  // Fewer than two shared values leave both factors at 1.
  if (const auto& shared = get_shared_params(); shared && shared->size() >= 2) {
    fx = (*shared)[0];
    fy = (*shared)[1];
  }
  const auto destination = get_destination();
  // Canvas size relative to the output: a 3840 x 2160 canvas over a 1920 x 1080 destination gives
  // 2 on both axes. The destination is dereferenced, so it must be set.
  return impl::larger_ratio(fx * canvas_size_.width / static_cast<float>(destination->get_width()),
                            fy * canvas_size_.height / static_cast<float>(destination->get_height()));
}

float FilmGrainKernel::optical_resolution_radius() {
  const states::Grain& g = state_->grain_options;
  const float f = grain_normalized_level(g.amount);
  // Rises from 0.05 at level 0 to 1.05 at level 1, so even the lowest amount leaves a slight
  // radius if b is positive.
  const float a = 0.7f * f + 0.3f * f * f + 0.05f;
  const float k = g.resolution_type == 1 ? 1.2f : 1.6f;
  // Dividing by the canvas scale expresses the radius in destination pixels: the finer the canvas
  // relative to the output, the smaller the blur.
  const float b = g.resolution_factor.map() * grain_normalized_level(g.scale) / canvas_scale();
  // The argument order matters: with 0 first, std::max returns 0 when b is NaN, as after 0 / 0.
  // For b = 1 and level 1, type 1 gives 1.2 * 1.05 = 1.26 and the others 1.68.
  return std::max(0.0f, b) * k * a;
}

TextureDesc FilmGrainKernel::grain_texture_desc() {
  const auto source = get_source();
  const auto destination = get_destination();
  if (!source || !destination) return TextureDesc{};
  TextureDesc desc = destination->get_desc();
  const float s = canvas_scale();
  const std::array<int, 3> limit = get_max_texture_size(TextureDesc::type_2d);
  // Each axis is capped by itself. A 1920 x 1080 destination at scale 2 asks for 3840 x 2160;
  // under a limit of 3000 the width alone would shrink, changing the proportions of the texture.
  const float width = std::fmin(static_cast<float>(desc.width) * s, static_cast<float>(limit[0]));
  const float height = std::fmin(static_cast<float>(desc.height) * s, static_cast<float>(limit[1]));
  // A canvas of no size (or one that is not a number) still leaves one texel to draw.
  desc.width = width >= 1.0f ? static_cast<std::size_t>(width) : 1;
  desc.height = height >= 1.0f ? static_cast<std::size_t>(height) : 1;
  desc.pixel_format = TextureDesc::rgba_half;
  desc.mem_flags = working_mem_flags;
  return desc;
}

void FilmGrainKernel::process() {
  const auto source = get_source();
  const auto destination = get_destination();
  const states::Grain& g = state_->grain_options;
  // A false result ends the frame here, before any grain is made. The radius is passed as a
  // callable, so it is computed when the helper asks for it.
  if (!impl::soften_for_grain(*this, g, [this] { return optical_resolution_radius(); }, source, destination)) return;

  // The generator writes every texel, so the texture of the last frame is drawn over when it fits.
  const TextureDesc desc = grain_texture_desc();
  if (!grain_texture_ || !(grain_desc_ == desc)) {
    // Dropping the old texture before making the new one avoids holding both through this member.
    // drawn_ is cleared with it, since a new texture contains no field yet.
    grain_texture_.reset();
    drawn_.reset();
    grain_texture_ = TextureHolder::Make(get_command_queue(), desc);
    grain_desc_ = desc;
  }
  const auto grain_texture = grain_texture_;
  FilmGrainGenerator::Options options = generator_options_;
  // Taken from the texture itself and set before the comparison, because it is part of the
  // options; it also selects the shader variant of the final pass.
  options.is_8bit = grain_texture->get_pixel_format() == TextureDesc::rgba_8u;
  // The field depends on the options and the frame's phase alone, not on the image.
  if (drawn_ != options) {
    drawn_.reset();  // a generator that fails leaves no field behind
    FilmGrainGenerator(get_command_queue(), options, source, grain_texture, get_wait_completed(), get_library_path())
        .process();
    // Recorded once the generator has returned. An empty drawn_ differs from any options, so a
    // first frame, a new texture or an earlier failure leads to a redraw.
    drawn_ = options;
  }
  impl::FilmGrainKernelImpl(get_command_queue(), *state_, options.is_8bit, source, destination, grain_texture,
                            overscan_mask_, get_wait_completed(), get_library_path())
      .process();
}

}  // namespace korvanta

/*
 * Computes halation at a working size no larger than the source. Region sums of the source's light
 * go into a spread texture, which is blurred twice in place, filtered along rows to the
 * destination's width and then read by the layer pass that writes the destination. process() runs
 * these steps in a strict order, since each reads what the one before left in a member layer. A
 * mask is filled, dilated and blurred alongside only when the mask view is on. Parameters are read
 * from state_ while a pass is being prepared or encoded, so set_state() takes effect at the next
 * process().
 */
#include <korvanta/kernels/halation_kernel.h>

#include <algorithm>
#include <cmath>

#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/gpu/unary_kernel.h>
#include <korvanta/kernels/blend_kernel.h>
#include <korvanta/kernels/dilate_kernel.h>
#include <korvanta/states/state.h>

#include "gate.h"
#include <korvanta/module/args/halation.h>
#include <korvanta/module/halation_layout.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace {

// Blurs of the highlight layers: accurate enough that the faint outer glow is not cut off.
constexpr float blur_accuracy = 1e-8f;

// Fills the fields that the three transforms below share; they differ only in factors, integer
// parameters and direction.
ChannelsTransform transform(const math::float4& a, const math::float4& b, std::array<std::int32_t, 4> ints,
                            int direction) {
  ChannelsTransform t;
  t.mode = 0;
  t.factors_a = a;
  t.factors_b = b;
  t.int_params = ints;
  t.direction = direction;
  t.int_params_in = true;
  t.int_params_out = true;
  return t;
}

}  // namespace

// The base class gets a null destination because the real one is kept in destination_, which only
// the final layer pass writes. The sub-kernels likewise start without textures and receive them
// per call in process().
HalationKernel::HalationKernel(const void* command_queue, const State& state,
                               const std::shared_ptr<TextureHolder>& source,
                               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                               const std::string& library_path)
    : ResampleKernel(command_queue, source, nullptr, bilinear, wait_until_completed, library_path),
      state_(std::make_unique<State>(state)),
      destination_(destination) {
  layer_kernel_ = std::make_shared<Kernel>(command_queue, module::names::halation_layer, nullptr, nullptr,
                                           wait_until_completed, library_path);
  mask_kernel_ = std::make_shared<Kernel>(command_queue, module::names::halation_mask, nullptr, nullptr,
                                          wait_until_completed, library_path);
  blend_kernel_ = std::make_shared<BlendKernel>(command_queue, base_layer_, base_layer_, spread_layer_, nullptr, 0.0f,
                                                0, 1);
  rows_kernel_ = std::make_shared<Function>(command_queue, module::names::halation_rows, wait_until_completed,
                                            library_path);
  sums_kernel_ = std::make_shared<Function>(command_queue, module::names::halation_sums, wait_until_completed,
                                            library_path);
  spread_kernel_ = std::make_shared<Function>(command_queue, module::names::halation_spread, wait_until_completed,
                                              library_path);
  // The block captures this and reads state_ when the pass is encoded, so values set after
  // construction are used. It also ties the sub-kernel to this object, which must outlive any run
  // of it.
  mask_kernel_->setup_block = [this](CommandEncoder& encoder) {
    namespace arg = module::halation_mask;
    const auto& exposure = state_->halation_options.exposure;
    encoder.set(exposure.low.map(), arg::low);
    encoder.set(exposure.high.map(), arg::high);
  };
  layer_kernel_->setup_block = [this](CommandEncoder& encoder) { encode_layer(encoder); };
}

HalationKernel::~HalationKernel() {
  // Sub-kernels go first, because the setup blocks of two of them point back to this object and
  // use the state and layers released after them.
  spread_kernel_.reset();
  sums_kernel_.reset();
  rows_kernel_.reset();
  blend_kernel_.reset();
  mask_kernel_.reset();
  layer_kernel_.reset();
  overscan_mask_.reset();
  sums_layer_.reset();
  rows_layer_.reset();
  spread_layer_.reset();
  mask_layer_.reset();
  base_layer_.reset();
  destination_.reset();
  state_.reset();
}

void HalationKernel::set_state(const State& state) { *state_ = state; }

// With zero opacity the effect adds nothing, but an active mask view still has to be drawn, so
// both conditions count.
bool HalationKernel::is_identity() const {
  const states::Halation& h = state_->halation_options;
  return h.opacity.map() == 0.0f && !h.mask_view.mode;
}

void HalationKernel::set_overscan_mask(const std::shared_ptr<TextureHolder>& mask) { overscan_mask_ = mask; }

std::shared_ptr<TextureHolder> HalationKernel::get_destination() const { return destination_; }

void HalationKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
  destination_ = destination;
}

// Calls the setter of Kernel by name, passing over the ResampleKernel level in between.
void HalationKernel::set_source(const std::shared_ptr<TextureHolder>& source) { Kernel::set_source(source); }

// Zero, negative, infinite and NaN sizes all fall back to the picture's own height, which later
// gives a scale of 1. NaN fails the first comparison.
float HalationKernel::effective_basic_size(float basic_size, std::size_t height) {
  return basic_size > 0.0f && std::isfinite(basic_size) ? basic_size : static_cast<float>(height);
}

// Scales the source so that its height approaches basic_size, never upwards. A 3840x2160 source
// with a basic size of 1080 gives s = 0.5 and a working size of 1920x1080; with a basic size of
// 4320, s is capped at 1 and the size stays.
TextureDesc HalationKernel::working_desc(const TextureDesc& source, float basic_size) {
  const float basic = effective_basic_size(basic_size, source.height);
  float s = basic / static_cast<float>(source.height);
  // A source of height 0 with no usable basic size gives 0/0; the scale then becomes 1, and the
  // lower bound of 1 below still yields a valid texture size.
  if (std::isnan(s)) s = 1.0f;
  s = std::fmin(s, 1.0f);
  TextureDesc desc = source;
  desc.width = std::max<std::size_t>(static_cast<std::size_t>(static_cast<float>(source.width) * s), 1);
  desc.height = std::max<std::size_t>(static_cast<std::size_t>(static_cast<float>(source.height) * s), 1);
  desc.pixel_format = TextureDesc::rgba_half;
  desc.mem_flags = 8;
  return desc;
}

// Returns the radii of the first two channels, the second being the first times the hue. Local
// diffusion follows the picture's scale, global diffusion does not. With local 10, height 1080,
// basic size 2160, smoothness 1.5 and global 0, r1 is 10 * 0.5 * 1.5 = 7.5; a hue of 0.5 makes r2
// 3.75. basic_size is a divisor, so pass the result of effective_basic_size().
HalationKernel::Radii HalationKernel::blur_radii(float working_height, float basic_size) {
  const states::Halation& h = state_->halation_options;
  float height = working_height;
  // A stage that renders a part of a larger picture scales the working resolution by its pairs.
  if (const float d = impl::working_scale_factor(get_shared_params()); d > 0.0f && std::isfinite(d)) height /= d;
  const float r1 = h.local_diffusion.map() * (height / basic_size) * (h.smoothness.map() / 3.0f + 1.0f) +
                   h.global_diffusion.map() * 0.7734f;
  return {r1, r1 * h.hue.map()};
}

// The lower the upper exposure bound, the wider the dilation: 1 gives 4, 0.5 gives floor(1.5) + 4
// = 5, and 0 gives 7. The bound must not exceed 1, since a negative float has no defined
// conversion to an unsigned size.
std::size_t HalationKernel::dilation_radius(float high) {
  return static_cast<std::size_t>(std::floor((1.0f - high) * 3.0f)) + 4;
}

ChannelsTransform HalationKernel::spread_transform(float power) {
  const float p = power + 1.0f;
  return transform({6.35f * p, 4.35f * p, 4.0f, 0.0f}, {1, 1, 1, 0}, {1, 1, 0, 0}, 0);
}

// Serves only to construct the blur; process() replaces it before the first run.
ChannelsTransform HalationKernel::neutral_transform() {
  return transform({0, 0, 0, 0}, {1, 1, 1, 1}, {0, 0, 0, 0}, 2);
}

// Power is absent from these factors because process() multiplies it into the radii of the second
// blur instead.
ChannelsTransform HalationKernel::widening_transform() {
  return transform({3.35f, 2.35f, 1.0f, 0.0f}, {1, 1, 1, 0}, {1, 1, 0, 0}, 0);
}

void HalationKernel::make_layers() {
  const auto source = get_source();
  if (!source) {
    release_layers();
    return;
  }
  const TextureDesc desc = working_desc(source->get_desc(), state_->halation_options.basic_size);
  // The spread light needs only the texture of its regions.
  const auto layout = module::halation_layout::of(static_cast<int>(desc.width), static_cast<int>(desc.height));
  const TextureDesc working = desc;
  TextureDesc spread = desc;
  spread.width = static_cast<std::size_t>(layout.texture_width);
  spread.height = static_cast<std::size_t>(layout.texture_height);
  const std::pair<std::shared_ptr<TextureHolder>*, const TextureDesc*> layers[] = {
      {&spread_layer_, &spread}, {&base_layer_, &working}, {&mask_layer_, &working}};
  for (auto [layer, d] : layers) {
    // A layer is remade only when missing or of another size. Format and flags need no check, as
    // they are constants in working_desc().
    if (!*layer || (*layer)->get_width() != d->width || (*layer)->get_height() != d->height)
      *layer = d->make(get_command_queue());
  }
  // The spread light filtered along rows to the destination's width, in floats: the sums of the
  // spread's half texels are not rounded again before the columns' filter. A plane, not a float
  // texture, so that the launches keep the half-float storage of the working textures.
  const auto destination = destination_ ? destination_ : source;
  // Four floats per element: a destination 1920 wide with a spread 270 high takes 1920 * 270 * 16
  // = 8294400 bytes. The two size members are also the dispatch size of the rows pass and go to
  // the shaders as arguments, so they must change together with the buffer.
  if (!rows_layer_ || rows_width_ != destination->get_width() || rows_height_ != spread.height) {
    rows_width_ = destination->get_width();
    rows_height_ = spread.height;
    rows_layer_ = MemoryHolder::Make(get_command_queue(), nullptr, rows_width_ * rows_height_ * sizeof(float) * 4);
  }
  const auto region_width = static_cast<std::size_t>(layout.width);
  const auto region_height = static_cast<std::size_t>(layout.height);
  if (!sums_layer_ || sums_width_ != region_width || sums_height_ != region_height) {
    sums_width_ = region_width;
    sums_height_ = region_height;
    sums_layer_ = MemoryHolder::Make(get_command_queue(), nullptr, sums_width_ * sums_height_ * sizeof(float) * 4);
  }
}

void HalationKernel::release_layers() {
  base_layer_.reset();
  mask_layer_.reset();
  spread_layer_.reset();
  rows_layer_.reset();
  sums_layer_.reset();
}

void HalationKernel::process() {
  const states::Halation& h = state_->halation_options;
  const auto source = get_source();
  const bool wait = get_wait_completed();
  const std::string& path = get_library_path();
  const void* queue = get_command_queue();

  make_layers();
  if (!source) {
    // Nothing to resample: the resampling pass reports it.
    Kernel::set_destination(base_layer_);
    Kernel::process();
  }
  // The mask only for the mask view, which alone shows it.
  const bool mask_view = h.mask_view.mode;
  // The dilation runs in place, which MorphKernel allows because its row pass writes to a scratch
  // texture first.
  if (mask_view) {
    mask_kernel_->process(source, mask_layer_);
    DilateKernel(queue, nullptr, nullptr, dilation_radius(h.exposure.high.map()), 1, wait, path)
        .process(mask_layer_, mask_layer_);
  }

  const float basic = effective_basic_size(h.basic_size, source->get_height());
  const Radii r = blur_radii(static_cast<float>(base_layer_->get_height()), basic);
  const float p = h.power.map() + 1.0f;
  {
    // The textures, radius and transform given here are provisional: both set_ calls and the
    // arguments of process() replace them before anything is blurred.
    GaussianBlur blur(queue, base_layer_, spread_layer_, make_float4(h.local_diffusion.value, 0, 0, 0),
                      neutral_transform(), 0, blur_accuracy, wait, path);
    blur.set_transform(spread_transform(h.power.map()));
    blur.set_radius(make_float4(r.r1, r.r2, 0, 0));
    // The mask has to be blurred here, while the first transform and radii are set; after the
    // switch to the widening settings it would spread differently from the light's first blur.
    if (mask_view) blur.process(mask_layer_, mask_layer_);
    // Fills spread_layer_, so it must come before the two blurs that work on that texture in
    // place.
    write_spread_light();
    blur.process(spread_layer_, spread_layer_);
    blur.set_transform(widening_transform());
    // The second blur is wider by power + 1: an r1 of 7.5 with a power of 1 becomes 15.
    blur.set_radius(make_float4(r.r1 * p, r.r2 * p, 0, 0));
    blur.process(spread_layer_, spread_layer_);
  }

  // Needs the finished second blur as input, and its output plane is what the layer pass reads in
  // place of spread_layer_.
  rows_kernel_->execute([this](CommandEncoder& encoder) {
    namespace arg = module::halation_rows;
    encoder.set(spread_layer_, arg::spread);
    encoder.set(rows_layer_, arg::rows);
    encoder.set(base_layer_, arg::base);
    encoder.set(static_cast<std::int32_t>(rows_width_), arg::width);
    encoder.set(static_cast<std::int32_t>(rows_height_), arg::height);
    return CommandEncoder::Size{rows_width_, rows_height_, 1};
  });
  // Runs encode_layer() through the setup block, so every layer must still be held at this point.
  layer_kernel_->process(source, destination_);
  // Working memory is not kept between calls; the next process() allocates its layers again.
  release_layers();
}

// The light to spread from the source, read once: the regions' sums of the smoothed working
// image's light, laid out in the spread texture.
void HalationKernel::write_spread_light() {
  const states::Halation& h = state_->halation_options;
  const auto working_width = static_cast<std::int32_t>(base_layer_->get_width());
  const auto working_height = static_cast<std::int32_t>(base_layer_->get_height());
  // One invocation per region, writing the buffer that the spread pass below reads, so the two
  // cannot be swapped.
  sums_kernel_->execute([&](CommandEncoder& encoder) {
    namespace arg = module::halation_sums;
    encoder.set(get_source(), arg::source);
    encoder.set(sums_layer_, arg::sums);
    encoder.set(static_cast<std::int32_t>(sums_width_), arg::width);
    encoder.set(static_cast<std::int32_t>(sums_height_), arg::height);
    encoder.set(working_width, arg::working_width);
    encoder.set(working_height, arg::working_height);
    encoder.set(h.smoothness.map(), arg::amount);
    encoder.set(h.exposure.low.map(), arg::low);
    encoder.set(h.exposure.high.map(), arg::high);
    return CommandEncoder::Size{sums_width_, sums_height_, 1};
  });
  // Covers the whole spread texture, whose size comes from the layout's texture dimensions rather
  // than from its region counts.
  spread_kernel_->execute([&](CommandEncoder& encoder) {
    namespace arg = module::halation_spread;
    encoder.set(sums_layer_, arg::sums);
    encoder.set(spread_layer_, arg::destination);
    encoder.set(working_width, arg::working_width);
    encoder.set(working_height, arg::working_height);
    return CommandEncoder::Size{spread_layer_->get_width(), spread_layer_->get_height(), 1};
  });
}

void HalationKernel::encode_layer(CommandEncoder& encoder) {
  namespace arg = module::halation_layer;
  const states::Halation& h = state_->halation_options;
  encoder.set(base_layer_, arg::base);
  // The spread argument is the row-filtered plane. A plain buffer carries no dimensions, hence the
  // width and height sent at the end.
  encoder.set(rows_layer_, arg::spread);
  encoder.set(mask_layer_, arg::mask);
  encoder.set(h.mask_view.mode, arg::mask_view);
  encoder.set(h.opacity.map(), arg::opacity);
  encoder.set(h.exposure.threshold.map(), arg::threshold);
  encoder.set(h.exposure.low.map(), arg::low);
  encoder.set(h.exposure.high.map(), arg::high);
  encoder.set(h.global_diffusion.map(), arg::global_diffusion);
  // Falls as power rises above its lower output bound: 1 at the bound itself, 0.5 at one above it.
  // A power at or over the bound keeps the divisor at 1 or more.
  encoder.set(1.0f / (h.power.map() - h.power.out_min + 1.0f), arg::strength);
  encoder.set(h.blue_compensation.map(), arg::blue_compensation);
  encoder.set(h.power.map(), arg::power);
  // overscan_mask_ stays null until a caller sets one, so it is not bound directly. The source is
  // dereferenced here and has to be present.
  encoder.set(impl::gate_or_placeholder(overscan_mask_, *get_source(), get_command_queue()), arg::gate);
  encoder.set(static_cast<std::int32_t>(rows_width_), arg::spread_width);
  encoder.set(static_cast<std::int32_t>(rows_height_), arg::spread_height);
}

}  // namespace korvanta

/*
 * Reduces colour fringes by finding them on a shrunken copy of the source and then correcting the
 * full-size picture. process() shrinks the source, derives a blurred copy and a fringe mask from
 * it, averages the small picture, and gives mask and average to the last kernel. The three working
 * textures are shared between these steps, partly in place, so the steps depend on their order.
 * The object's own destination is kept apart from the base class's, which points at the small
 * picture during a run.
 */
#include <korvanta/kernels/ca_reduction_kernel.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <korvanta/gpu/channels.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/gpu/unary_kernel.h>
#include <korvanta/kernels/dilate_kernel.h>
#include <korvanta/kernels/edges_detector.h>
#include <korvanta/kernels/saturation_average.h>
#include <korvanta/module/args/ca_reduction.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace {

// The blur of the working image weights bright values more (12.75 = 255 / 20), per colour channel.
ChannelsTransform blur_transform() {
  ChannelsTransform t;
  t.mode = 0;
  t.factors_a = math::float4{12.75f, 12.75f, 12.75f, 0.0f};
  t.factors_b = math::float4{1.0f, 1.0f, 1.0f, 0.0f};
  t.int_params = {1, 1, 1, 0};
  t.direction = 0;
  t.int_params_in = true;
  t.int_params_out = true;
  return t;
}

const EdgesDetector::Options edge_options{1.0f, 2.0f, 3.0f, 4.0f};

}  // namespace

// The size is scaled so that the height comes to basic_size, with the proportions kept and
// fractions cut off. A 6000 x 4000 source with a basic size of 1000 gives a scale of 0.25 and 1500
// x 1000. A source lower than basic_size keeps its size, as the scale is capped at 1.
std::pair<std::size_t, std::size_t> CAReductionKernel::working_size(std::size_t width, std::size_t height,
                                                                    float basic_size) {
  double scale = static_cast<double>(basic_size) / static_cast<double>(height);
  // 0 / 0 gives NaN, which std::min would hand back unchanged, so it is caught first. A positive
  // basic size over a height of 0 gives infinity, which the cap turns into 1.
  if (std::isnan(scale)) scale = 1.0;
  scale = std::min(scale, 1.0);
  // A basic size of 0 (or below) would leave no pixel to work on; one pixel a side remains.
  const auto w = static_cast<std::size_t>(std::max(1.0, std::trunc(static_cast<double>(width) * scale)));
  const auto h = static_cast<std::size_t>(std::max(1.0, std::trunc(scale * static_cast<double>(height))));
  return {w, h};
}

CAReductionKernel::CAReductionKernel(const void* command_queue, const State& state,
                                     const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                     const std::string& library_path)
    : ResampleKernel(command_queue, source, destination, bilinear, wait_until_completed, library_path),
      state_(state),
      destination_(destination) {
  if (source) make_working_textures(false);
  overlay_ = std::make_shared<Kernel>(command_queue, module::names::ca_reduction_overlay, source, fringe_mask_,
                                      wait_until_completed, library_path);
  reduction_ = std::make_shared<Kernel>(command_queue, module::names::ca_reduction, source, destination,
                                        wait_until_completed, library_path);
  // The blocks read the members when they are called, so they see the textures and state of the
  // current run and not those of construction. They hold `this`, so the object must stay at its
  // address.
  overlay_->setup_block = [this](CommandEncoder& encoder) {
    namespace arg = module::ca_reduction_overlay;
    encoder.set(fringe_mask_, arg::edges);
    encoder.set(blurred_, arg::blurred);
    encoder.set(state_.input.ca_reduction.amount.map(), arg::amount);
    encoder.set(state_.input.ca_reduction.details.map() * 0.25f, arg::spread);
  };
  reduction_->setup_block = [this](CommandEncoder& encoder) {
    namespace arg = module::ca_reduction;
    encoder.set(fringe_mask_, arg::mask);
    encoder.set(reduced_, arg::averaged);
  };
}

CAReductionKernel::~CAReductionKernel() {
  overlay_.reset();
  reduction_.reset();
  fringe_mask_.reset();
  blurred_.reset();
  reduced_.reset();
  destination_.reset();
}

void CAReductionKernel::set_state(const State& state) { state_ = state; }

// Returns the caller's destination, since the one in the base class is redirected to the small
// picture by process() and cleared afterwards.
std::shared_ptr<TextureHolder> CAReductionKernel::get_destination() const { return destination_; }

void CAReductionKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
  destination_ = destination;
}

void CAReductionKernel::make_working_textures(bool keep_matching) {
  const std::shared_ptr<TextureHolder> source = get_source();
  TextureDesc desc = source->get_desc();
  const auto [w, h] = working_size(desc.width, desc.height, state_.input.ca_reduction.basic_size);
  desc.width = w;
  desc.height = h;
  // A texture is kept only when asked for and of the right size. set_state() may have changed
  // basic_size since the last run, so the size is compared again each time.
  const auto fits = [&](const std::shared_ptr<TextureHolder>& t) {
    return keep_matching && t && t->get_width() == w && t->get_height() == h;
  };
  if (!fits(reduced_)) reduced_ = desc.make(get_command_queue());
  if (!fits(fringe_mask_)) fringe_mask_ = desc.make(get_command_queue());
  if (!fits(blurred_)) blurred_ = desc.make(get_command_queue());
}

// At amount 0 the fringe mask is 0 everywhere and the source passes unchanged.
bool CAReductionKernel::is_identity() const { return !(state_.input.ca_reduction.amount.map() > 0.0f); }

void CAReductionKernel::process() {
  const std::shared_ptr<TextureHolder> source = get_source();
  if (!source) throw std::runtime_error("Chromatic-aberration reduction has no source image");
  const void* queue = get_command_queue();
  const bool wait = get_wait_completed();
  const std::string& library = get_library_path();
  const float details = state_.input.ca_reduction.details.map();

  make_working_textures(true);
  // The qualified call changes only the base class's destination; the override in this class would
  // overwrite destination_ and lose the caller's texture.
  Kernel::set_destination(reduced_);
  ResampleKernel::process();

  GaussianBlur(queue, nullptr, nullptr, details, blur_transform(), 0, 0.001f, wait, library)
      .process(reduced_, blurred_);
  // fringe_mask_ serves twice: it first receives the edges, then the overlay kernel reads them as
  // an argument and writes the mask over them. That kernel also needs blurred_, so both steps
  // above it must have been encoded by then.
  EdgesDetector(queue, edge_options, nullptr, nullptr, wait, library).process(reduced_, fringe_mask_);
  overlay_->process(reduced_, fringe_mask_);
  DilateKernel(queue, fringe_mask_, fringe_mask_, 1, 1, false, "").process();
  // The radius is at least 1: details of 0 give 0 + 1, details of 3 give ceil(1.5) + 1 = 3. The
  // max() keeps a negative value out of the unsigned cast.
  const auto radius = static_cast<std::size_t>(std::max(0.0f, std::ceil(details * 0.5f)) + 1.0f);
  // This overwrites the small picture with its average, so it has to follow the blur, the edges
  // and the overlay, which read it unaveraged.
  SaturationAverage(queue, nullptr, nullptr, radius, 1, wait, library).process(reduced_, reduced_);
  reduction_->process(source, destination_);

  // The working textures are made anew at every run; nothing holds them between frames.
  overlay_->set_source(nullptr);
  // The overlay kernel and the base class hold references of their own; without clearing them the
  // resets below would not free the textures.
  overlay_->set_destination(nullptr);
  Kernel::set_destination(nullptr);
  reduced_.reset();
  fringe_mask_.reset();
  blurred_.reset();
}

}  // namespace korvanta

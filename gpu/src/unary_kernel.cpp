/*
 * Filters the channels of a texture with separable weights, a row pass and a column pass, and
 * supplies Gaussian and spline weights. UnaryKernel asks a weight function per direction and
 * channel, splits the source into channel buffers with the row pass applied, runs the column pass
 * on its own or inside the merge, and writes the destination. A weight function may return a scale
 * below 1, so that a wide filter runs with few taps on a smaller buffer. Weights, scales and
 * reusable buffers live in one implementation object; GaussianBlur supplies it with options and
 * carries the radius in user_data.
 */
#include <korvanta/gpu/unary_kernel.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <stdexcept>

#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/channels.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

struct UnaryKernelImpl {
  UnaryKernel* owner;
  UnaryKernel::Options options;
  ChannelsTransform transform;
  std::array<std::shared_ptr<MemoryHolder>, 4> row_weights;
  std::array<int, 4> row_counts{};
  std::array<int, 4> column_counts{};
  std::array<std::shared_ptr<MemoryHolder>, 4> column_weights;
  std::shared_ptr<ChannelsInput> split;
  std::shared_ptr<ChannelsOutput> merge;
  std::shared_ptr<ChannelsHolder> scratch;
  // The layout the split stage and the scratch buffers were made for; they are kept from one run to
  // the next while it holds, so that a frame does not allocate and touch fresh buffers.
  std::array<float2, 4> kept_scale{};
  std::array<bool, 4> kept_enabled{};
  // The channels whose column pass the scratch buffers serve.
  std::array<bool, 4> kept_own_pass{};
  // x is the factor returned by the row function and y that of the column function; 1 means full
  // size.
  std::array<float2, 4> scale{{{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}}};
  std::array<bool, 4> enabled{};
  std::string library_path;
  std::shared_ptr<Function> horizontal;
  std::shared_ptr<Function> vertical;

  // One direction's weights of channel c: buffer and count, and the function's scale; false when
  // the function gave no weights.
  bool compute(const UnaryKernel::WeightFunction& function, int c, std::shared_ptr<MemoryHolder>& buffer, int& count,
               float& scale) {
    std::vector<float> w;
    const float s = function(c, w, options.user_data);
    count = static_cast<int>(w.size());
    // An empty list means no filtering in this direction. The buffer is dropped and the scale goes
    // back to 1, so that an earlier filter leaves no trace.
    if (w.empty()) {
      buffer.reset();
      scale = 1.0f;
      return false;
    }
    // The gain enters each direction, so with weights both ways it counts twice: a gain of 2 makes
    // the result four times as large.
    for (float& v : w) v *= options.weight_gain;
    buffer = MemoryHolder::Make(owner->get_command_queue(), w.data(), sizeof(float) * w.size(), 1);
    scale = s;
    return true;
  }

  void update_weights() {
    // Without user data the functions are not called, and weights, scales and enabled flags stay
    // as they are; right after construction that means nothing is filtered.
    if (!options.user_data.has_value()) return;
    for (int c = 0; c < 4; ++c) {
      const auto i = static_cast<std::size_t>(c);
      if (options.row_weights) compute(options.row_weights, c, row_weights[i], row_counts[i], scale[i].x);
      if (options.column_weights) compute(options.column_weights, c, column_weights[i], column_counts[i], scale[i].y);
      // A channel with weights in either direction is filtered.
      enabled[i] = row_weights[i] || column_weights[i];
    }
  }

  void convolve(const Function& function, const std::shared_ptr<MemoryHolder>& from,
                const std::shared_ptr<MemoryHolder>& to, const ChannelsHolder& sizes, int c,
                const std::shared_ptr<MemoryHolder>& weights, int count) const {
    // The size is that of the channel buffer, which can be smaller than the texture. The two
    // buffers must differ, because each output pixel reads neighbours that an in-place pass could
    // already have overwritten.
    const std::size_t width = sizes.get_width(c);
    const std::size_t height = sizes.get_height(c);
    function.execute([&](CommandEncoder& encoder) {
      // Both directions take the same arguments.
      namespace arg = module::convolve_horizontal;
      static_assert(unsigned{arg::count} == module::convolve_vertical::count);
      encoder.set(from, arg::source);
      encoder.set(to, arg::destination);
      encoder.set(static_cast<std::int32_t>(width), arg::width);
      encoder.set(static_cast<std::int32_t>(height), arg::height);
      encoder.set(weights, arg::weights);
      encoder.set(std::int32_t{count}, arg::weight_count);
      encoder.set(std::int32_t{options.convolve_param}, arg::param);
      encoder.set(std::int32_t{c}, arg::channel);
      return CommandEncoder::Size{width, height, 1};
    });
  }
};

UnaryKernel::UnaryKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, const Options& options,
                         const ChannelsTransform& transform, bool wait_until_completed,
                         const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path),
      impl_(std::make_shared<UnaryKernelImpl>()) {
  impl_->owner = this;
  impl_->options = options;
  impl_->transform = transform;
  impl_->library_path = library_path;
  impl_->horizontal =
      std::make_shared<Function>(command_queue, module::names::convolve_horizontal, wait_until_completed, library_path);
  impl_->vertical =
      std::make_shared<Function>(command_queue, module::names::convolve_vertical, wait_until_completed, library_path);
  // Has to come last: it reads the options and reaches the command queue through owner.
  impl_->update_weights();
}

UnaryKernel::~UnaryKernel() { impl_.reset(); }

void UnaryKernel::set_options(const Options& options) {
  impl_->options = options;
  impl_->update_weights();
}

// Edits made through this reference take effect at the next process(), which works the weights out
// again.
UnaryKernel::Options& UnaryKernel::get_options() { return impl_->options; }
const UnaryKernel::Options& UnaryKernel::get_options() const { return impl_->options; }

void UnaryKernel::set_user_data(const std::any& user_data) {
  impl_->options.user_data = user_data;
  impl_->update_weights();
}

void UnaryKernel::set_transform(const ChannelsTransform& transform) { impl_->transform = transform; }

void UnaryKernel::process() {
  const std::shared_ptr<TextureHolder> source = get_source();
  if (!source) return;
  UnaryKernelImpl& k = *impl_;
  const std::shared_ptr<TextureHolder> destination = get_destination();
  const bool in_place = destination == source;
  const bool wait = get_wait_completed();
  k.update_weights();
  if (std::none_of(k.enabled.begin(), k.enabled.end(), [](bool e) { return e; })) {
    // Nothing to filter: the destination still receives the source.
    if (!in_place) Kernel::process();
    return;
  }

  // Weights are not part of the comparison. A Gaussian radius going from 10 to 12 keeps the
  // buffers, as both run at scale 1, while going from 16 to 20 lowers the scale to 0.5 and builds
  // a new split.
  const bool same_layout = k.split && k.kept_enabled == k.enabled &&
                           std::equal(k.scale.begin(), k.scale.end(), k.kept_scale.begin(),
                                      [](const float2& a, const float2& b) { return a.x == b.x && a.y == b.y; });
  if (same_layout) {
    k.split->set_source(source);  // drops the buffers when the size changed
    k.split->set_transform(k.transform);
  } else {
    k.split = std::make_shared<ChannelsInput>(get_command_queue(), source, k.transform, k.scale, k.enabled, wait,
                                              k.library_path);
    k.scratch.reset();
    k.kept_scale = k.scale;
    k.kept_enabled = k.enabled;
  }
  // The row pass of every channel runs in the split.
  ChannelsConvolution rows;
  // Handed over on each run, whether the split is kept or new, because update_weights may just
  // have made new weight buffers.
  rows.weights = k.row_weights;
  rows.counts = k.row_counts;
  k.split->set_row_convolution(rows);
  k.split->process();
  const std::shared_ptr<ChannelsHolder> channels = k.split->get_channels();

  // The column pass of a channel at the destination's size runs in the merge; a smaller one gets
  // its own pass into a scratch buffer, since the merge samples it between its pixels.
  const std::size_t width = destination ? destination->get_width() : 0;
  const std::size_t height = destination ? destination->get_height() : 0;
  ChannelsConvolution columns;
  std::array<bool, 4> own_pass{};
  for (int c = 0; c < 4; ++c) {
    const auto i = static_cast<std::size_t>(c);
    // A channel without column weights is already complete after the split.
    if (!channels->get_memory(c) || !k.column_weights[i]) continue;
    if (channels->get_width(c) == width && channels->get_height(c) == height) {
      columns.weights[i] = k.column_weights[i];
      columns.counts[i] = k.column_counts[i];
    } else {
      own_pass[i] = true;
    }
  }
  // The scratch set is kept only while the same channels need it at the same size, and dropped as
  // soon as no channel has a pass of its own.
  if (std::find(own_pass.begin(), own_pass.end(), true) == own_pass.end()) {
    k.scratch.reset();
  } else if (!k.scratch || k.kept_own_pass != own_pass || k.scratch->get_desc().width != channels->get_desc().width ||
             k.scratch->get_desc().height != channels->get_desc().height) {
    k.scratch = channels->get_desc().make(get_command_queue(), own_pass);
    k.kept_own_pass = own_pass;
  }
  for (int c = 0; c < 4; ++c) {
    const auto i = static_cast<std::size_t>(c);
    if (!own_pass[i]) continue;
    std::shared_ptr<MemoryHolder>& split = channels->get_memory(c);
    std::shared_ptr<MemoryHolder>& scratch = k.scratch->get_memory(c);
    k.convolve(*k.vertical, split, scratch, *channels, c, k.column_weights[i], k.column_counts[i]);
    // After the swap, channels holds the filtered pixels for the merge to read, and the scratch
    // set holds the former row output, free to be overwritten. No copy is needed.
    std::swap(split, scratch);
  }

  // The merge reads the channels it does not replace from the source where it is of the
  // destination's size; otherwise the destination first receives the source.
  const ChannelsTransform merge_transform = k.transform.inverted();
  const bool same_size = source->get_width() == width && source->get_height() == height;
  bool copy = false;
  for (int c = 0; c < 4; ++c) {
    copy = copy || !channels->get_memory(c) || merge_transform.factors_b[static_cast<std::size_t>(c)] != 1.0f;
  }
  // In place, the destination already holds the source, and at equal size the merge reads the
  // source directly as its base. Only a source of another size has to be copied first.
  copy = copy && !in_place && !same_size;
  if (copy) Kernel::process();

  k.merge = std::make_shared<ChannelsOutput>(get_command_queue(), destination, channels, merge_transform, wait,
                                             k.library_path);
  k.merge->set_column_convolution(columns);
  if (!copy) k.merge->set_base(source);
  k.merge->process();
  k.merge.reset();
}

namespace {

float component(const float4& v, int channel) {
  switch (channel) {
    case 0:
      return v.x;
    case 1:
      return v.y;
    case 2:
      return v.z;
    case 3:
      return v.w;
    default:
      throw std::out_of_range("channel out of range: " + std::to_string(channel));
  }
}

UnaryKernel::Options gaussian_options(const float4& radius, int convolve_param, float accuracy) {
  return UnaryKernel::Options{gaussian_blur_weights, gaussian_blur_weights, GaussianBlurOptions{radius, accuracy},
                              1.0f, convolve_param};
}

}  // namespace

GaussianBlur::GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, const float4& radius,
                           const ChannelsTransform& transform, int convolve_param, float accuracy,
                           bool wait_until_completed, const std::string& library_path)
    : UnaryKernel(command_queue, source, destination, gaussian_options(radius, convolve_param, accuracy), transform,
                  wait_until_completed, library_path) {}

// The fourth radius is 0, for which gaussian_blur_weights gives no weights, so channel 3 is not
// blurred.
GaussianBlur::GaussianBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                           const std::shared_ptr<TextureHolder>& destination, float radius,
                           const ChannelsTransform& transform, int convolve_param, float accuracy,
                           bool wait_until_completed, const std::string& library_path)
    : GaussianBlur(command_queue, source, destination, make_float4(radius, radius, radius, 0.0f), transform,
                   convolve_param, accuracy, wait_until_completed, library_path) {}

// Without a source process() returns at once, so the textures have to be set before a run has any
// effect.
GaussianBlur::GaussianBlur(const void* command_queue, const float4& radius, const ChannelsTransform& transform,
                           int convolve_param, float accuracy, bool wait_until_completed,
                           const std::string& library_path)
    : GaussianBlur(command_queue, nullptr, nullptr, radius, transform, convolve_param, accuracy, wait_until_completed,
                   library_path) {}

GaussianBlur::GaussianBlur(const void* command_queue, float radius, const ChannelsTransform& transform,
                           int convolve_param, float accuracy, bool wait_until_completed,
                           const std::string& library_path)
    : GaussianBlur(command_queue, nullptr, nullptr, make_float4(radius, radius, radius, 0.0f), transform,
                   convolve_param, accuracy, wait_until_completed, library_path) {}

// Changes a copy of the options and keeps the accuracy already set; set_options then recomputes
// the weights. User data of another type makes any_cast throw std::bad_any_cast.
void GaussianBlur::set_radius(const float4& radius) {
  Options options = get_options();
  GaussianBlurOptions blur;
  if (options.user_data.has_value()) blur = std::any_cast<const GaussianBlurOptions&>(options.user_data);
  blur.radius = radius;
  options.user_data = blur;
  set_options(options);
}

// Fills weights with an odd number of taps that sum to 1 and returns the scale at which they
// apply. Empty weights with a scale of 1 mean that the channel is not blurred.
float gaussian_blur_weights(int channel, std::vector<float>& weights, std::any& user_data) {
  weights.clear();
  if (!user_data.has_value()) return 1.0f;
  const auto& options = std::any_cast<const GaussianBlurOptions&>(user_data);
  float r = component(options.radius, channel);
  // Infinity would halve for ever and NaN has no taps; neither blurs.
  if (!(r > 0.0f) || !std::isfinite(r)) return 1.0f;
  float scale = 1.0f;
  // Each halving of the radius goes with halving the image. Radius 40 becomes 20, then 10; scale
  // reaches 4 and the function returns 0.25, where 10 pixels span 40 of the original. Exactly 17
  // is not halved.
  while (r > 17.0f) {
    r *= 0.5f;
    scale *= 2.0f;
  }
  const float sigma = r * 0.5f;
  // The reach is only defined for a fraction of the peak in (0, 1].
  const float accuracy = options.accuracy > 0.0f ? std::min(options.accuracy, 1.0f) : FLT_MIN;
  // A Gaussian falls to the fraction accuracy of its peak at sigma * sqrt(-2 ln accuracy). For
  // sigma 5 and accuracy 0.01 that is about 15.2, so p = 16 + 1 = 17; q = 4 * 6 - 1 = 23 is larger
  // and becomes the count.
  const int p = static_cast<int>(std::ceil(std::sqrt(-2.0f * std::log(accuracy)) * sigma)) + 1;
  const int q = 4 * static_cast<int>(std::ceil(sigma + 1.0f)) - 1;
  // Setting the lowest bit turns an even count odd, such as 68 into 69, so that one tap sits in
  // the centre.
  int count = std::max(p, q) | 1;
  if (count < 4) count = 3;
  make_gaussian_weights(weights, static_cast<std::size_t>(count), sigma);
  return 1.0f / scale;
}

void make_gaussian_weights(std::vector<float>& weights, std::size_t count, float sigma) {
  weights.assign(count, 0.0f);
  if (count == 0) return;
  // This is the index of the peak. An odd count is symmetric about it; with 4 taps it is 2 and the
  // offsets run from -2 to 1.
  const int half = static_cast<int>(std::floor(static_cast<float>(count) * 0.5f));
  // A sigma of zero would give 0 / 0 at the centre, which is NaN. A single tap of 1 passes the
  // pixels through instead.
  if (sigma == 0.0f || !std::isfinite(sigma)) {
    weights[static_cast<std::size_t>(half)] = 1.0f;
    return;
  }
  float sum = 0.0f;
  for (std::size_t i = 0; i < count; ++i) {
    const float d = static_cast<float>(static_cast<int>(i) - half) / sigma;
    weights[i] = std::exp(-0.5f * d * d);
    sum += weights[i];
  }
  // Dividing by the sum keeps the brightness. For 3 taps and sigma 1 the raw values 0.607, 1 and
  // 0.607 sum to 2.213 and become 0.274, 0.452 and 0.274.
  for (float& w : weights) w /= sum;
}

void make_spline_weights(float radius, std::vector<float>& weights) {
  weights.clear();
  // No filtering is expressed as one tap of 1 here, not as an empty list as in
  // gaussian_blur_weights. It also avoids dividing by a zero radius.
  if (radius == 0.0f || !std::isfinite(radius)) {
    weights.push_back(1.0f);
    return;
  }
  int a = static_cast<int>(std::ceil(1.5f * radius));
  if (a < 5) a = 4;
  const int b = static_cast<int>(std::ceil(static_cast<float>(a) * 0.5f));
  // Both branches give an odd reach to either side. Radius 4 leads to a = 6, b = 3 and extent 7,
  // thus 15 taps; radius 5 leads to a = 8, b = 4 and extent 9, thus 19 taps.
  const int extent = b % 2 == 0 ? b + 5 : b + 4;
  float sum = 0.0f;
  for (int d = -extent; d <= extent; ++d) {
    const float t = static_cast<float>(d) / radius;
    float w = 0.0f;
    if (t > -1.5f && t < -0.5f) {
      w = 0.5f * (t + 1.5f) * (t + 1.5f);
    } else if (t >= -0.5f && t <= 0.5f) {
      w = 1.3333334f - t * t;
    } else if (t > 0.5f && t < 1.5f) {
      w = 0.5f * (t - 1.5f) * (t - 1.5f);
    }
    // Taps outside the curve are stored as zeros, so the list always has 2 * extent + 1 entries
    // with the centre in the middle.
    weights.push_back(w);
    sum += w;
  }
  for (float& w : weights) w /= sum;
}

}  // namespace korvanta

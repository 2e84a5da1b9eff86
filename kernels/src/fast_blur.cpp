/*
 * Blurs a picture in two passes, along the rows and then along the columns. set_radius() turns the
 * radius into a reduction factor, paired tap weights and, for wide enough gaussians, coefficients
 * of a recursive filter. process() shrinks the picture by the factor, blurs it by taps or by
 * recursion, and enlarges it again, so a large radius costs little more than a small one. The
 * options must match the current radius, which is why set_radius() rebuilds them all together.
 */
#include <korvanta/kernels/fast_blur.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/gpu/unary_kernel.h>
#include <korvanta/module/args/fast_blur.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace {

int checked_kind(int kind) {
  if (kind != 0 && kind != 1) throw std::invalid_argument("blur kind out of range: " + std::to_string(kind));
  return kind;
}

// The count is odd, so there is a centre tap, and it reaches about three sigma to each side: c =
// 1.5 gives 7 taps with a sigma of 1.
std::vector<float> gaussian_taps(float c) {
  std::vector<float> taps;
  make_gaussian_weights(taps, static_cast<std::size_t>(4 * static_cast<int>(std::ceil(c)) - 1), 2.0f * c / 3.0f);
  return taps;
}

}  // namespace

FastBlur::FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, float radius, int kind,
                   bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, module::names::convolve2_line, source, destination, wait_until_completed, library_path),
      radius_{0.0f, 0.0f, 0.0f, 0.0f},
      kind_(checked_kind(kind)) {
  // Runs in the body because it needs kind_, already checked, to choose the taps.
  set_radius(radius);
}

FastBlur::FastBlur(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                   const std::shared_ptr<TextureHolder>& destination, float radius, bool wait_until_completed,
                   const std::string& library_path)
    : FastBlur(command_queue, source, destination, radius, 0, wait_until_completed, library_path) {}

FastBlur::~FastBlur() {
  options_.offsets.reset();
  options_.weights.reset();
}

std::shared_ptr<FastBlur> FastBlur::Make(const void* command_queue, float radius, int kind) {
  return std::make_shared<FastBlur>(command_queue, nullptr, nullptr, radius, kind, false, "");
}

const FastBlur::Options& FastBlur::get_options() const { return options_; }

std::vector<float> FastBlur::make_taps(float c, int kind) {
  // A c of 0 would give a count of -1 below, a huge number once unsigned. These three taps leave
  // the picture as it is.
  if (c == 0.0f) return {0.0f, 1.0f, 0.0f};
  if (kind == 1) {
    const int count = 4 * static_cast<int>(std::ceil(c)) - 1;
    // For c up to 2 the count is at most 7 and a wider gaussian replaces the spline: c = 2 gives
    // 23 taps with a sigma of 4. Any larger c gives 11 or more and takes the spline.
    if (count <= 8) {
      std::vector<float> taps;
      make_gaussian_weights(taps, static_cast<std::size_t>(4 * static_cast<int>(std::ceil(3.0f * c)) - 1), 2.0f * c);
      return taps;
    }
    std::vector<float> taps;
    make_spline_weights(static_cast<float>(count), taps);
    return taps;
  }
  return gaussian_taps(c);
}

int FastBlur::make_weights(const std::vector<float>& taps, std::vector<float>& weights, std::vector<float>& offsets) {
  const std::size_t centre = taps.size() / 2;
  std::vector<float> half{taps.empty() ? 0.0f : taps[centre] * 0.5f};
  for (std::size_t k = 1; k <= centre; ++k) half.push_back(taps[centre - k]);
  const std::size_t pairs = half.size() / 2;
  weights.resize(pairs);
  offsets.resize(pairs);
  for (std::size_t j = 0; j < pairs; ++j) {
    weights[j] = half[2 * j] + half[2 * j + 1];
    // A pair of empty taps weighs nothing wherever it is read.
    offsets[j] = static_cast<float>(2 * j) + (weights[j] != 0.0f ? half[2 * j + 1] / weights[j] : 0.0f);
  }
  return static_cast<int>(pairs);
}

math::float4 FastBlur::recursive_coefficients(float sigma) {
  // Young and van Vliet's fit of q to sigma for sigma of 2.5 or more.
  const double q = 0.98711 * sigma - 0.96330;
  const double b0 = 1.57825 + 2.44413 * q + 1.4281 * q * q + 0.422205 * q * q * q;
  const double b1 = 2.44413 * q + 2.85619 * q * q + 1.26661 * q * q * q;
  const double b2 = -(1.4281 * q * q + 1.26661 * q * q * q);
  const double b3 = 0.422205 * q * q * q;
  const auto a1 = static_cast<float>(b1 / b0), a2 = static_cast<float>(b2 / b0), a3 = static_cast<float>(b3 / b0);
  // The four values sum to 1, so an even area keeps its brightness. The first equals about 1.57825
  // / b0 and is above 0, which lets fast_process() read a 0 there as "use the taps".
  return {1.0f - a1 - a2 - a3, a1, a2, a3};
}

void FastBlur::set_radius(float r) {
  // The negated test also catches NaN. Infinity must go too, since halving it would never end the
  // loop below.
  if (!(r >= 0.0f) || !std::isfinite(r)) r = 0.0f;
  radius_ = {r, r, r, r};
  // Each call works the factor out from the radius alone.
  options_.factor = 1.0f;
  float c = r / std::sqrt(2.0f);
  // Halving c while doubling the factor keeps the blur's width in the full picture. If the limit
  // were 10, a c of 30 would become 7.5 with a factor of 4.
  while (c > static_cast<float>(max_tap_radius_)) {
    c *= 0.5f;
    options_.factor *= 2.0f;
  }
  // The gaussian taps' sigma, in pixels of the reduced image.
  const float sigma = 2.0f * c / 3.0f;
  // Only kind 0 may recurse, as the recursion imitates a gaussian and kind 1 is mostly a spline.
  // All zeros mark the tap path.
  options_.recursive = kind_ == 0 && sigma >= min_recursive_sigma ? recursive_coefficients(sigma)
                                                                   : math::float4{0.0f, 0.0f, 0.0f, 0.0f};
  std::vector<float> weights, offsets;
  options_.pair_count = make_weights(make_taps(c, kind_), weights, offsets);
  options_.weights = MemoryHolder::Make(get_command_queue(), weights.data(), sizeof(float) * weights.size());
  options_.offsets = MemoryHolder::Make(get_command_queue(), offsets.data(), sizeof(float) * offsets.size());
}

void FastBlur::process() { fast_process(get_source(), get_destination(), options_); }

void FastBlur::fast_process(const std::shared_ptr<TextureHolder>& source,
                            const std::shared_ptr<TextureHolder>& destination, const Options& options) {
  const void* queue = get_command_queue();
  const bool wait = get_wait_completed();
  const std::string& path = get_library_path();
  // No blur is wanted: the source is copied, and in place there is nothing to do.
  if (radius_[0] == 0.0f && radius_[1] == 0.0f && radius_[2] == 0.0f && radius_[3] == 0.0f) {
    if (source != destination) PassKernel(queue, source, destination, wait, path).process();
    return;
  }
  if (!destination) {
    get_encoder_size();  // the layer's error for a kernel without a texture to cover
    return;
  }
  // The intermediates follow the destination's size, not the source's: a width of 1001 with a
  // factor of 4 gives 250. They are half floats whatever format the destination has.
  TextureDesc desc = destination->get_desc();
  // A picture smaller than the factor still keeps one pixel.
  desc.width = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<float>(desc.width) / options.factor));
  desc.height = std::max<std::size_t>(1, static_cast<std::size_t>(static_cast<float>(desc.height) / options.factor));
  desc.pixel_format = TextureDesc::rgba_half;
  desc.mem_flags = 8;
  // Only the tap passes need this texture; the recursion brings its own buffer.
  std::shared_ptr<TextureHolder> line =
      options.recursive[0] != 0.0f ? nullptr : TextureHolder::Make(queue, desc);
  std::shared_ptr<TextureHolder> reduced;
  std::shared_ptr<TextureHolder> input = source;
  std::shared_ptr<TextureHolder> output = destination;
  if (options.factor > 1.0f) {
    reduced = TextureHolder::Make(queue, desc);
    if (options.factor > 2.0f) {
      ResampleKernel(queue, source, reduced, ResampleKernel::bilinear, wait, path).process();
    } else {
      PassKernel(queue, source, reduced, wait, path).process();
    }
    // From here both passes work on the small picture alone, and the destination is not touched
    // until the enlargement.
    input = output = reduced;
  }
  const auto pass = [&](const std::shared_ptr<TextureHolder>& from, const std::shared_ptr<TextureHolder>& to,
                        const math::float2& direction) {
    execute([&](CommandEncoder& encoder) {
      namespace arg = module::convolve2_line;
      encoder.set(from, arg::source);
      encoder.set(to, arg::destination);
      encoder.set(options.weights, arg::weights);
      encoder.set(options.offsets, arg::offsets);
      encoder.set(std::int32_t{options.pair_count}, arg::pair_count);
      encoder.set(direction, arg::direction);
      return CommandEncoder::Size::From(to);
    });
  };
  if (options.recursive[0] != 0.0f) {
    recursive_passes(input, output, options.recursive);
  } else {
    // The rows go to `line` and the columns come back from it, so no pass reads the texture it
    // writes even when input and output are the same.
    pass(input, line, math::float2{1.0f, 0.0f});
    pass(line, output, math::float2{0.0f, 1.0f});
  }
  if (options.factor > 1.0f) {
    if (options.factor >= 2.0f) {
      ResampleKernel(queue, reduced, destination, ResampleKernel::bilinear, wait, path).process();
    } else {
      PassKernel(queue, reduced, destination, wait, path).process();
    }
  }
  line.reset();
  reduced.reset();
}

// Each output of a recursive filter depends on those before it on its line, so one work item walks
// a whole row or column. The rows go into a buffer that the columns then read, which lets input
// and output be one texture.
void FastBlur::recursive_passes(const std::shared_ptr<TextureHolder>& input,
                                const std::shared_ptr<TextureHolder>& output, const math::float4& coefficients) {
  const void* queue = get_command_queue();
  // Both functions are made at first use and kept, so a new radius does not build them again.
  if (!rows_) rows_ = std::make_shared<Function>(queue, module::names::recursive_gaussian_rows, get_wait_completed(),
                                                 get_library_path());
  if (!columns_)
    columns_ = std::make_shared<Function>(queue, module::names::recursive_gaussian_columns, get_wait_completed(),
                                          get_library_path());
  const std::size_t width = output->get_width();
  const std::size_t height = output->get_height();
  // Four floats of 4 bytes make 16 bytes a pixel, so 1920 x 1080 takes 33,177,600 bytes.
  const std::shared_ptr<MemoryHolder> plane = MemoryHolder::Make(queue, nullptr, width * height * 16, 8);
  const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
  rows_->execute([&](CommandEncoder& encoder) {
    namespace arg = module::recursive_gaussian_rows;
    encoder.set(input, arg::source);
    encoder.set(plane, arg::destination);
    encoder.set(w, arg::width);
    encoder.set(h, arg::height);
    encoder.set(coefficients, arg::coefficients);
    return CommandEncoder::Size{1, height, 1};
  });
  columns_->execute([&](CommandEncoder& encoder) {
    namespace arg = module::recursive_gaussian_columns;
    encoder.set(plane, arg::source);
    encoder.set(output, arg::destination);
    encoder.set(w, arg::width);
    encoder.set(h, arg::height);
    encoder.set(coefficients, arg::coefficients);
    return CommandEncoder::Size{width, 1, 1};
  });
}

}  // namespace korvanta

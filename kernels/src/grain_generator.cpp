/*
 * Turns grain settings into generator parameters, supplies a repeatable random phase for each
 * frame, and provides the blurs that soften a picture before grain is laid on it. The phase
 * depends only on a stream number and the frame time, so rendering a frame again gives the same
 * grain. Softening uses either a spline-weighted blur, whose weights come from a callback, or the
 * fast blur, and falls back to a copy when there is no radius.
 */
#include <korvanta/kernels/film_grain_kernel.h>

#include <bit>
#include <cmath>
#include <limits>

#include <korvanta/kernels/fast_blur.h>
#include <korvanta/module/args/grain.h>
#include <korvanta/module/kernel_names.h>

#include "grain.h"

namespace korvanta {

namespace arg = module::film_grain_generator;

float grain_normalized_level(const states::Bounded& record) {
  return (record.value - record.min) / (record.max - record.min) + record.min;
}

float grain_normalized_level(const states::Range& range) {
  return grain_normalized_level(states::Bounded{range.value, range.min, range.max});
}

namespace {

// Never reaches zero for a level from 0 to 1: level 0 gives 0.2, 0.5 gives 0.34 + 0.03 + 0.2 =
// 0.57, and 1 gives 1.
float response_curve(float x) { return 0.68f * x + 0.12f * x * x + 0.2f; }

// Streams of the two sources, so that film and scan grain of one frame draw different fields.
constexpr std::uint32_t film_grain_stream = 0x66696c6d;
constexpr std::uint32_t scan_grain_stream = 0x7363616e;

}  // namespace

float grain_response_curve(const states::Bounded& record) { return response_curve(grain_normalized_level(record)); }
float grain_response_curve(const states::Range& range) { return response_curve(grain_normalized_level(range)); }

float grain_random_phase(std::mt19937& engine) {
  // Two separate statements fix the order of the draws. As arguments of one call they could be
  // evaluated in either order, and the phase would depend on the compiler.
  const std::uint32_t a = static_cast<std::uint32_t>(engine());
  const std::uint32_t b = static_cast<std::uint32_t>(engine());
  return grain_phase(a, b);
}

float grain_phase(std::uint32_t a, std::uint32_t b) {
  // Joins all 32 bits of b and the top 21 bits of a into a 53-bit integer, as many as a double
  // holds exactly, and scales it into [0, 1). With a = 0 and b = 2^31 the result is 0.5.
  const double u = (static_cast<double>(b) * 2097152.0 + static_cast<double>(a >> 11)) * 0x1.0p-53;
  std::uniform_real_distribution<double> distribution(0.0, 1.0);
  const double mapped = distribution.a() + (distribution.b() - distribution.a()) * u;
  const float phase = static_cast<float>(mapped);
  // Narrowing to float can round a value just under 1 up to 1. The largest float below 1 is
  // returned then, so the phase stays in the half-open range.
  return phase < 1.0f ? phase : std::nextafter(1.0f, 0.0f);
}

GrainRandomSource::GrainRandomSource(std::uint32_t stream) : stream_(stream) {}

// Reseeds the engine on every call, so the result depends on the stream and the frame time and not
// on earlier calls.
float GrainRandomSource::phase(double frame_time) {
  const auto bits = std::bit_cast<std::uint64_t>(frame_time == 0.0 ? 0.0 : frame_time);  // -0 is frame 0
  // All 64 bits of the time go into the seed, so frame times that differ only slightly still get
  // seeds of their own.
  std::seed_seq seed{stream_, static_cast<std::uint32_t>(bits), static_cast<std::uint32_t>(bits >> 32)};
  // Seeding and drawing have to happen under one lock; a call from another thread in between would
  // change the engine's state and with it the phase.
  std::lock_guard guard(lock_);
  engine_.seed(seed);
  return grain_random_phase(engine_);
}

GrainRandomSource& film_grain_random_source() {
  static GrainRandomSource source(film_grain_stream);
  return source;
}

GrainRandomSource& scan_grain_random_source() {
  static GrainRandomSource source(scan_grain_stream);
  return source;
}

// Weight callback for the rows and the columns of the blur. Without user data it leaves the
// weights empty. User data of a type other than DeresolutionOptions makes the cast throw, and
// channel has to be a valid index into the options.
float deresolution_weights(int channel, std::vector<float>& weights, std::any& user_data) {
  weights.clear();
  if (!user_data.has_value()) return 1.0f;
  const auto& options = std::any_cast<const DeresolutionOptions&>(user_data);
  make_spline_weights(options[static_cast<std::size_t>(channel)], weights);
  // The taps outside the spline's support are zero: dropped in pairs, one from each end, so that
  // the centre tap stays in the middle and the blur adds the same products in the same order.
  std::size_t outside = 0;
  // Stops at the first pair with a non-zero tap and, for an odd count, always leaves the centre.
  // Weights 0, 0, 0.2, 0.6, 0.2, 0, 0 give outside = 2, and the three middle taps remain.
  while (2 * outside + 1 < weights.size() && weights[outside] == 0.0f && weights[weights.size() - 1 - outside] == 0.0f)
    ++outside;
  weights.erase(weights.end() - static_cast<std::ptrdiff_t>(outside), weights.end());
  weights.erase(weights.begin(), weights.begin() + static_cast<std::ptrdiff_t>(outside));
  return 1.0f;
}

namespace {

UnaryKernel::Options deresolution_options(const DeresolutionOptions& options, int options_integer) {
  UnaryKernel::Options o;
  o.row_weights = deresolution_weights;
  o.column_weights = deresolution_weights;
  // Stores a copy of the options, so the callback does not depend on the caller's object. The
  // stored type is the one deresolution_weights casts to.
  o.user_data = options;
  o.weight_gain = 1.0f;
  o.convolve_param = options_integer;
  return o;
}

}  // namespace

OpticalResolution::OpticalResolution(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination,
                                     const DeresolutionOptions& options, const ChannelsTransform& transform,
                                     int options_integer, bool wait_until_completed, const std::string& library_path)
    : UnaryKernel(command_queue, source, destination, deresolution_options(options, options_integer), transform,
                  wait_until_completed, library_path) {}

OpticalResolution::OpticalResolution(const void* command_queue, const DeresolutionOptions& options,
                                     const ChannelsTransform& transform, int options_integer,
                                     bool wait_until_completed, const std::string& library_path)
    : OpticalResolution(command_queue, nullptr, nullptr, options, transform, options_integer, wait_until_completed,
                        library_path) {}

OpticalResolution::OpticalResolution(const void* command_queue, float radius, const ChannelsTransform& transform,
                                     int options_integer, bool wait_until_completed, const std::string& library_path)
    : OpticalResolution(command_queue, DeresolutionOptions{{radius, radius, radius, 0.0f}}, transform,
                        options_integer, wait_until_completed, library_path) {}

FilmGrainGenerator::FilmGrainGenerator(const void* command_queue, const Options& options,
                                       const std::shared_ptr<TextureHolder>& source,
                                       const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                                       const std::string& library_path)
    : Kernel(command_queue,
             options.is_8bit ? module::names::film_grain_generator_8bit : module::names::film_grain_generator, source,
             destination, wait_until_completed, library_path),
      options_(options) {}

void FilmGrainGenerator::setup(CommandEncoder& encoder) {
  encoder.set(options_.cluster_flag, arg::cluster_flag);
  encoder.set(options_.cluster_size, arg::cluster_size);
  encoder.set(options_.scale, arg::scale);
  encoder.set(options_.color_flag, arg::color_flag);
  encoder.set(options_.color, arg::color);
  encoder.set(options_.rotation, arg::rotation);
  // The phase is computed at encoding from the frame time in the options, so encoding the same
  // frame twice gives the same field.
  encoder.set(film_grain_random_source().phase(options_.frame_time), arg::phase);
}

FilmGrainGenerator::Options grain_generator_options(const states::Grain& grain) {
  FilmGrainGenerator::Options o;
  o.cluster_flag = 1;
  o.cluster_size = grain.cluster_size;
  // Keeps the scale within the range used here: a setting of 2.0 becomes 1.4 and 0.1 becomes 0.5.
  o.scale = std::clamp(grain.scale.value, 0.5f, 1.4f);
  o.color_flag = 1;
  // Grain that is not coloured ignores the colour setting and sends a fixed 1.
  o.color = grain.is_colored ? grain_normalized_level(grain.color) : 1.0f;
  o.rotation = grain.rotation;
  o.is_8bit = false;
  o.frame_time = grain.frame_time;
  return o;
}

namespace impl {

void copy_through(const korvanta::Kernel& owner, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination) {
  if (source == destination) return;
  PassKernel(owner.get_command_queue(), source, destination, owner.get_wait_completed(), owner.get_library_path())
      .process();
}

void soften(const korvanta::Kernel& owner, float radius, int resolution_type, const std::shared_ptr<TextureHolder>& source,
            const std::shared_ptr<TextureHolder>& destination) {
  // Written as a negation so that a radius that is not a number also ends in a copy instead of
  // reaching a blur.
  if (!(radius > 0.0f)) {
    copy_through(owner, source, destination);
    return;
  }
  if (resolution_type != 0) {
    FastBlur blur(owner.get_command_queue(), nullptr, nullptr, radius, 0, owner.get_wait_completed(),
                  owner.get_library_path());
    blur.process(source, destination);
  } else {
    OpticalResolution blur(owner.get_command_queue(), radius, ChannelsTransform{}, 0, owner.get_wait_completed(),
                           owner.get_library_path());
    blur.process(source, destination);
  }
}

// fmax skips a single NaN, whichever side it is on, while std::max would give a result that
// depends on the order. Two NaNs still give NaN.
float larger_ratio(float a, float b) { return std::fmax(a, b); }

}  // namespace impl

}  // namespace korvanta

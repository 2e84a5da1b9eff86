#pragma once
// Film grain: the image is softened to the optical resolution of the emulated stock, a grain field
// is drawn at the resolution of a fixed film canvas, and the field is laid on the image, weighted
// by the amount and the shadow, midtone and highlight responses and limited by the film-gate mask.
// The building blocks are shared with the scan grain kernel (scan_grain_kernel.h).

#include <any>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <korvanta/gpu/kernel.h>
#include <korvanta/gpu/texture_desc.h>
#include <korvanta/gpu/unary_kernel.h>
#include <korvanta/kernels/overscan_mask.h>
#include <korvanta/states/grain.h>

namespace korvanta {

struct State;

/// (value - min) / (max - min) + min of a range record: value / max for a minimum of 0, 1 to 2
/// for the grain size's range.
float grain_normalized_level(const states::Bounded& record);
/// The same over the first three floats of a range value.
float grain_normalized_level(const states::Range& range);
/// 0.68 x + 0.12 x^2 + 0.2 of the normalized level x: 0.2 at level 0, 1 at level 1.
float grain_response_curve(const states::Bounded& record);
float grain_response_curve(const states::Range& range);

/// One grain phase in [0, 1) from two consecutive engine outputs a, then b:
/// ((b * 2^21) + (a >> 11)) * 2^-53, narrowed to float; a value that rounds up to 1 gives the
/// largest float below 1.
float grain_phase(std::uint32_t a, std::uint32_t b);
/// The phase of the engine's next two outputs.
float grain_random_phase(std::mt19937& engine);

/// A process-wide source of grain phases: a 32-bit Mersenne twister behind its own lock. Each
/// draw seeds the engine from the frame time and the source's stream and takes one phase, all
/// under the lock, so renders of any instance on any thread never share the engine mid-draw and
/// a frame always gets the same phase, on every run and every machine.
class GrainRandomSource {
 public:
  explicit GrainRandomSource(std::uint32_t stream);
  float phase(double frame_time);

 private:
  std::mutex lock_;
  std::mt19937 engine_;
  std::uint32_t stream_;
};

/// The random sources of the grain generator and of the scan grain kernel.
GrainRandomSource& film_grain_random_source();
GrainRandomSource& scan_grain_random_source();

/// The blur radius per channel (red, green, blue, alpha) of an optical-resolution blur.
struct DeresolutionOptions {
  std::array<float, 4> radius{};
  /// Throws `std::out_of_range` for a channel of 4 or more.
  float& operator[](std::size_t channel) { return radius.at(channel); }
  float operator[](std::size_t channel) const { return radius.at(channel); }
};

/// The weight function of both directions of `OpticalResolution`: piecewise-quadratic taps of the
/// channel's radius, normalised to sum 1; 1.0 with no taps when the user data is empty. Other user
/// data throws `std::bad_any_cast`, a channel of 4 or more `std::out_of_range`.
float deresolution_weights(int channel, std::vector<float>& weights, std::any& user_data);

/// A separable blur that softens the image to the optical resolution of a film stock.
class OpticalResolution : public UnaryKernel {
 public:
  OpticalResolution(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                    const std::shared_ptr<TextureHolder>& destination, const DeresolutionOptions& options,
                    const ChannelsTransform& transform, int options_integer, bool wait_until_completed,
                    const std::string& library_path);
  OpticalResolution(const void* command_queue, const DeresolutionOptions& options, const ChannelsTransform& transform,
                    int options_integer, bool wait_until_completed, const std::string& library_path);
  /// Radius `radius` on red, green and blue; alpha is never blurred.
  OpticalResolution(const void* command_queue, float radius, const ChannelsTransform& transform, int options_integer,
                    bool wait_until_completed, const std::string& library_path);
};

/// Draws a grain field into its destination, one thread per texel.
class FilmGrainGenerator : public Kernel {
 public:
  struct Options {
    std::int32_t cluster_flag = 1;
    float cluster_size = 0.0f;
    /// Grain size factor, the size setting clamped to [0.5, 1.4].
    float scale = 1.0f;
    std::int32_t color_flag = 1;
    float color = 0.5f;
    float rotation = 0.0f;
    bool is_8bit = false;
    /// The frame whose phase the generator draws.
    double frame_time = 0;

    bool operator==(const Options&) const = default;
  };

  FilmGrainGenerator(const void* command_queue, const Options& options, const std::shared_ptr<TextureHolder>& source,
                     const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                     const std::string& library_path = "");

  /// Encodes the options and the frame's phase from the generator's random source.
  void setup(CommandEncoder& encoder) override;

 private:
  Options options_;
};

/// The generator options of a grain state: colour 1 unless the grain is coloured, the size clamped.
FilmGrainGenerator::Options grain_generator_options(const states::Grain& grain);

namespace impl {

/// Lays a grain texture on the destination in place.
class FilmGrainKernelImpl : public korvanta::Kernel {
 public:
  FilmGrainKernelImpl(const void* command_queue, const State& state, bool is_8bit,
                      const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                      const std::shared_ptr<TextureHolder>& grain_texture,
                      const std::shared_ptr<TextureHolder>& overscan_mask, bool wait_until_completed = false,
                      const std::string& library_path = "");
  ~FilmGrainKernelImpl() override;

  /// Rebinds the destination as the image read, then the grain, the levels and the gate mask (a
  /// fresh 1 x 1 placeholder without one).
  void setup(CommandEncoder& encoder) override;

 private:
  std::unique_ptr<State> state_;
  std::shared_ptr<TextureHolder> grain_texture_;
  std::shared_ptr<TextureHolder> overscan_mask_;
  std::shared_ptr<TextureHolder> placeholder_;
};

}  // namespace impl

class FilmGrainKernel : public Kernel, public OverscanMask {
 public:
  FilmGrainKernel(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
                  const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                  const std::string& library_path = "");
  ~FilmGrainKernel() override;

  /// Replaces the state and recomputes the generator options; the canvas stays the one of the
  /// state the kernel was made from.
  void update(const State& state);
  void set_overscan_mask(const std::shared_ptr<TextureHolder>& mask);

  /// Softens the source into the destination, draws the grain texture and lays it on the
  /// destination. Without a source or destination nothing runs; with an amount of 0 the
  /// destination is an exact copy of the source. The field of a frame that is rendered again
  /// with the same options and texture is already in the texture: it is not drawn again.
  void process() override;
  using Kernel::process;

  /// The larger of the canvas's ratios to the destination's width and height (a ratio that is not
  /// a number yields the other), scaled by the shared parameters' two floats when present.
  float canvas_scale();
  /// The softening blur's radius in destination pixels.
  float optical_resolution_radius();
  /// The grain texture: the destination's aspect at the canvas's resolution, at most the device's
  /// largest 2-D texture in each direction and at least one texel; the default description
  /// without a source or destination.
  TextureDesc grain_texture_desc();
  const FilmGrainGenerator::Options& generator_options() const { return generator_options_; }

 private:
  std::unique_ptr<State> state_;
  states::CanvasSize canvas_size_;
  FilmGrainGenerator::Options generator_options_;
  std::shared_ptr<TextureHolder> overscan_mask_;
  // The grain texture, kept from one frame to the next while its description holds, and the
  // options of the field it holds (none before the first).
  std::shared_ptr<TextureHolder> grain_texture_;
  TextureDesc grain_desc_;
  std::optional<FilmGrainGenerator::Options> drawn_;
};

}  // namespace korvanta

#pragma once
// One kind of film damage (dust, hairs or scratches) drawn over the frame: patches of the kind's
// tiles, each with a random place, size, turn, perspective, flip, polarity and opacity, launched
// in batches of up to six ("kernel_korvanta_patch01_overlay" .. "kernel_korvanta_patch06_overlay").
// The first batch reads the source, every later one draws in place on the destination.
//
// The random choices of a frame are a function of the frame time, the kind and its settings: the
// engines are seeded from them for every frame, so a frame gets the same damage on every render
// and machine. Kinds that never turn (scratches) keep their choices for a few frames at a time, as
// a scratch runs through consecutive frames. With freeze the choices come from the patch
// parameters cache, so the damage stays where it first fell.

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <korvanta/assets/patch_repository.h>
#include <korvanta/gpu/kernel.h>
#include <korvanta/kernels/patch_cache.h>
#include <korvanta/states/patch_state.h>

namespace korvanta {

class MemoryHolder;

namespace impl {
struct PatchKernelImpl;
struct PatchSlot;
}

class PatchKernel : public PassKernel {
 public:
  struct Options {
    bool amount_jitter = true;
    bool freeze = false;
    /// The film-gate mask, or a 1 x 1 placeholder (everything open); made when empty.
    std::shared_ptr<TextureHolder> mask;
    /// The frame the damage is drawn for, in frames.
    double frame_time = 0;
  };

  PatchKernel(const void* command_queue, const states::PatchState& state,
              const std::shared_ptr<const PatchBundle>& bundle, const Options& options,
              const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
              bool wait_until_completed = false, const std::string& library_path = "");
  ~PatchKernel() override;

  /// Keeps the state, forgets the chosen tiles and hands out remap(negative balance) x the patch
  /// count negative patches, the first of the frame first.
  void set_patch_state(const states::PatchState& state);

  /// Draws the frame's patches; without any (a count of 0, no bundle or no tiles) the source is
  /// copied, nothing when it is the destination. A batch that fails is skipped, the rest run.
  void process() override;
  using Kernel::process;

  /// floor(amount x amount_factor) (the factor is 1 with freeze); 0 for a negative or non-finite
  /// product.
  std::size_t patch_count() const;
  /// The blocks uploaded this frame, in launch order, for tests.
  const std::vector<std::shared_ptr<MemoryHolder>>& param_buffers() const;
  /// The tiles chosen this frame.
  const std::vector<std::shared_ptr<TextureHolder>>& textures() const;
  /// This frame's patches, for drawing them in batches with other kinds' (after the count jitter,
  /// which this draws).
  std::vector<impl::PatchSlot> plan();

 private:
  std::shared_ptr<impl::PatchKernelImpl> impl_;
};

namespace impl {

/// The frame's random sources: 64-bit Mersenne twisters seeded from the frame and the kind.
struct PatchRandom {
  std::mt19937_64 choice;  ///< tiles and the per-class jitter
  std::mt19937_64 count;   ///< the jitter of the patch count
  std::mt19937_64 patch;   ///< every per-patch value

  PatchRandom(double frame_time, const states::PatchState& state);
  /// The top 24 bits of an output times 2^-24, scaled to [min, max).
  static float uniform(std::mt19937_64& engine, float min, float max);
};

struct PatchKernelImpl {
  PatchKernelImpl(const void* command_queue, const states::PatchState& state,
                  const std::shared_ptr<const PatchBundle>& bundle, const PatchKernel::Options& options);

  std::size_t patch_count() const;

  const void* command_queue;
  states::PatchState state;
  std::shared_ptr<const PatchBundle> bundle;
  PatchKernel::Options options;
  std::vector<std::shared_ptr<TextureHolder>> textures;
  std::vector<std::shared_ptr<MemoryHolder>> param_buffers;
  std::shared_ptr<TextureHolder> placeholder;
  int negative_remaining = 0;
  PatchRandom random;
};

/// One patch of a batch: the kind it belongs to and its number among the kind's patches of the
/// frame.
struct PatchSlot {
  std::shared_ptr<PatchKernelImpl> patch;
  int number = 0;
};

/// One batch launch of up to six patches, of one kind or of several.
class PatchNxKernel : public korvanta::Kernel {
 public:
  /// `count` patches of one kind from patch number `offset` on.
  PatchNxKernel(const void* command_queue, const char* kernel_name, int offset, int count,
                const std::shared_ptr<PatchKernelImpl>& patch, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed = false,
                const std::string& library_path = "");
  PatchNxKernel(const void* command_queue, const char* kernel_name, std::vector<PatchSlot> slots,
                const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination,
                bool wait_until_completed = false, const std::string& library_path = "");
  ~PatchNxKernel() override;

  /// Chooses a kind's tiles for the frame when fewer than its patch count are chosen: per size
  /// class k a share max(0, 1 - (1 - size balance) k) of them.
  static void choose_textures(PatchKernelImpl& patch);
  /// The patches' tiles, parameter blocks and the mask.
  void setup(CommandEncoder& encoder) override;
  /// A fresh block: position, opacity, sizes, perspective, rotation and flip drawn in that order.
  static PatchParams make_patch_params(PatchKernelImpl& patch);
  /// Places the block on this frame: the position through the shared parameters' origin and
  /// extent, the sizes and frame scale relative to the reference width.
  void adjust_params(PatchParams& block, const states::PatchState& state);

 private:
  std::vector<PatchSlot> slots_;
};

/// The kind's patches of the frame, after the count jitter; none when it draws nothing.
std::vector<PatchSlot> plan_patches(const std::shared_ptr<PatchKernelImpl>& patch);

/// Draws the patches in batches of up to six on `owner`'s queue, the first batch from `source` into
/// `destination`, the others in place; a batch that fails is skipped. False when nothing was drawn.
bool draw_batches(korvanta::Kernel& owner, const std::vector<PatchSlot>& slots,
                  const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination);

/// The perspective of eight corner offsets j: the unit square's corners (0, 1), (1, 1), (1, 0),
/// (0, 0) onto (j0, 1 - j1), (1 - j2, 1 - j3), (1 - j4, j5), (j6, j7), or the identity when `vary`
/// is off; the 3 x 3 matrix column after column.
std::array<float, 9> make_perspective_jitter(const std::array<float, 8>& j, bool vary);

/// The width every patch size refers to: the reference width of the first state placed in the
/// process.
float patch_reference_width(const states::PatchState& first);

}  // namespace impl

/// A 1 x 1 mask of the source's description: the whole frame open to damage.
std::shared_ptr<TextureHolder> open_mask(const void* command_queue, const std::shared_ptr<TextureHolder>& source);

/// "kernel_korvanta_patch0" + n + "_overlay" for n of 1 to 6.
const char* patch_kernel_name(int batch);

}  // namespace korvanta

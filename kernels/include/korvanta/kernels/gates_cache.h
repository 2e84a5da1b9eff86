#pragma once
// The process-wide cache of film-gate textures: the pictures of the current gate format decoded,
// fitted to the frame, mirrored and defocused as the overscan settings ask, and cut into the four
// pieces the overscan assembly places around the picture; and the perforation strips beside them.
//
// The cache follows one format and one set of settings at a time and starts afresh (a reset)
// whenever either changes. Which picture of a set a frame shows depends only on the frame time and
// the settings: with the static gate one picture for the settings, otherwise a picture that differs
// from the previous frame's; the left and right perforation strips of a frame differ from each
// other. One recursive mutex guards the cache; it is never held while a picture is decoded,
// resampled, blurred or cut. A build that a reset overtook is handed to its caller but never
// stored, so no caller ever receives a texture made for settings other than its own.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <korvanta/assets/gate_catalogue.h>
#include <korvanta/gpu/texture_desc.h>
#include <korvanta/states/overscan.h>

namespace korvanta {

class TextureHolder;

/// A gate picture cut for the GPU: the description of the whole fitted picture, then its left and
/// right strips (every row, the outer quarters of the columns, corners included) and its top and
/// bottom bands (the middle columns, the outer quarters of the rows).
struct OverscanSplit {
  TextureDesc desc;
  std::shared_ptr<TextureHolder> left;
  std::shared_ptr<TextureHolder> right;
  std::shared_ptr<TextureHolder> top;
  std::shared_ptr<TextureHolder> bottom;
};

/// A perforation picture fitted to a strip's height and softened.
struct PerfSplit {
  std::shared_ptr<TextureHolder> texture;
};

namespace impl {

class gates_cache {
 public:
  /// Which frame asks, and with which gate and settings.
  struct Request {
    std::shared_ptr<const OverscanBundleDefinition> bundle;
    states::Overscan overscan;
    double time = 0.0;  ///< frames
  };

  gates_cache() = default;
  gates_cache(const gates_cache&) = delete;
  gates_cache& operator=(const gates_cache&) = delete;

  /// Drops every stored texture; textures that callers hold stay alive until they let go.
  void reset();
  /// Keeps the format; resets when it differs from the held one (by id hash) or is empty.
  void set_bundle(const std::shared_ptr<const OverscanBundleDefinition>& bundle);
  /// Keeps a copy of the settings; resets when they differ (`enabled` is not compared).
  void set_state(const states::Overscan& overscan);

  /// The gate picture of the request's frame fitted to `destination` (its height with
  /// `fit_height`, else its width enlarged by the scale setting), cut; empty without a format, for
  /// a shape the format lacks, a picture without bytes or one that does not decode. The request's
  /// format and settings are taken first, as set_bundle and set_state take them.
  std::shared_ptr<OverscanSplit> get_gate_texture(const void* command_queue, const TextureDesc& destination,
                                                  bool fit_height, const Request& request);
  /// The perforation strip of `side` (0 left, 1 right) for the request's frame, fitted to
  /// `destination` and blurred by 1.3 pixels; the negative set for perforation mode 0, the positive
  /// set otherwise. Empty without a format or a picture.
  std::shared_ptr<PerfSplit> get_perforation_texture(const void* command_queue, const TextureDesc& destination,
                                                     bool fit_height, const Request& request, int side);

  /// The picture index of a set of `count` pictures for a frame: a function of the frame and the
  /// seed alone that never gives two consecutive frames the same index when count >= 2.
  static int frame_index(std::uint64_t seed, std::int64_t frame, int count);

  /// The map keys: the command queue's value, the fitting mode, the picture index, the format,
  /// the destination's size and the picture's byte count in one sum; the perforation key adds
  /// 10,000,000,000 in perforation mode 0.
  static std::uint64_t gate_key(const void* command_queue, const TextureDesc& destination,
                                const OverscanBundleDefinition& bundle, bool fit_height, int index,
                                std::size_t picture_bytes);
  static std::uint64_t perforation_key(const void* command_queue, const TextureDesc& destination,
                                       const OverscanBundleDefinition& bundle, bool fit_height, int index,
                                       std::size_t picture_bytes, int perforation_mode);

  /// Stored entries, for tests: gate splits and perforation splits.
  std::size_t gate_count() const;
  std::size_t perforation_count() const;
  /// Resets so far.
  std::uint64_t generation() const;

 private:
  // What selects an entry besides its key, compared on every lookup so that two entries whose sums
  // coincide never share a texture.
  struct Identity {
    const void* queue;
    std::size_t width, height;
    bool fit_height;
    int index;
    std::size_t bytes;
    int set;
    friend bool operator==(const Identity&, const Identity&) = default;
  };
  template <class Split>
  struct Entry {
    Identity identity;
    std::shared_ptr<Split> split;
  };

  struct Snapshot {
    std::shared_ptr<const OverscanBundleDefinition> bundle;
    states::Overscan overscan;
    std::uint64_t generation;
  };

  void reset_unlocked();
  /// Stores the split unless a reset came after `generation`; returns what the caller receives.
  template <class Split>
  std::shared_ptr<Split> store(std::unordered_map<std::uint64_t, Entry<Split>>& splits, std::uint64_t key,
                               const Identity& identity, const std::shared_ptr<Split>& split,
                               std::uint64_t generation);
  void take_unlocked(const Request& request);
  std::shared_ptr<TextureHolder> fit_picture(const std::shared_ptr<TextureHolder>& picture,
                                             const TextureDesc& destination, bool fit_height,
                                             const Snapshot& snapshot) const;

  std::shared_ptr<const OverscanBundleDefinition> bundle_;
  states::Overscan overscan_;
  std::unordered_map<std::uint64_t, Entry<OverscanSplit>> gate_splits_;
  std::unordered_map<std::uint64_t, Entry<PerfSplit>> perforation_splits_;
  mutable std::recursive_mutex mutex_;
  std::uint64_t generation_ = 0;
};

}  // namespace impl

/// The process-wide gates cache, made on first use.
impl::gates_cache& get_gates_cache();

}  // namespace korvanta

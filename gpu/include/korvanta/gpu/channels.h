#pragma once
// Single-channel float buffers: a holder of four per-channel GPU buffers, each at a resolution of its
// own, the kernel that splits a texture into them and the kernel that writes them back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <korvanta/common/math.h>
#include <korvanta/gpu/kernel.h>
#include <korvanta/gpu/vector_types.h>

namespace korvanta {

class ChannelsHolder;
class MemoryHolder;

/// The layout of a holder: the full image size and each channel's width and height factors.
struct ChannelsDesc {
  std::size_t width = 0;
  std::size_t height = 0;
  std::array<float2, 4> scale{{{1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 1.0f}}};

  /// A holder of this layout; channel i measures floor(width * scale[i].x) by
  /// floor(height * scale[i].y) and has a buffer when enabled and not empty. Throws the memory
  /// holder's error when a buffer cannot be allocated.
  std::shared_ptr<ChannelsHolder> make(const void* command_queue, const std::array<bool, 4>& enabled) const;
};

/// Four single-channel float buffers. A channel index of 4 or more throws `std::out_of_range`.
class ChannelsHolder : public std::enable_shared_from_this<ChannelsHolder> {
 public:
  virtual std::size_t get_width(int channel) const = 0;
  virtual std::size_t get_height(int channel) const = 0;
  virtual float2 get_scale(int channel) const = 0;
  virtual ChannelsDesc get_desc() const = 0;
  /// The channel's buffer, empty when it has none.
  virtual std::shared_ptr<MemoryHolder>& get_memory(int channel) = 0;
  virtual const std::shared_ptr<MemoryHolder>& get_memory(int channel) const = 0;
  /// Always 4.
  virtual std::size_t size() const = 0;
  virtual ~ChannelsHolder() = default;
};

/// What the split and the merge ("kernel_channels_split", "kernel_channels_merge") apply per channel i while splitting and
/// merging (the arithmetic is written in module/src/channels.cu):
/// - `int_params[i]` non-zero switches the transform on for channel i, `mode` 0 selects the
///   highlight-weighting transform F(x) = expm1(a x) / a with a = `factors_a[i]` (F(x) = x for
///   a = 0), whose blur weights bright values more the larger a is;
/// - `direction` 0 applies F, 1 its inverse log1p(a y) / a, any other value nothing; the split
///   applies F with 0 and `UnaryKernel` merges with the inverted direction, undoing it;
/// - `factors_b[i]` is the merge's opacity: the merged channel is mixed over what the destination
///   holds by that weight (1 replaces it, 0 keeps it); the split does not use it.
struct ChannelsTransform {
  int mode = 0;
  math::float4 factors_a{0.0f, 0.0f, 0.0f, 0.0f};
  math::float4 factors_b{1.0f, 1.0f, 1.0f, 1.0f};
  std::array<std::int32_t, 4> int_params{0, 0, 0, 0};
  int direction = 2;
  /// Whether the split, and the merge, receive `int_params`; without them the kernel receives 0.
  bool int_params_in = true;
  bool int_params_out = true;

  /// A copy whose direction is turned round: 0 becomes 1, 1 becomes 0, anything else 2.
  ChannelsTransform inverted() const;
};

namespace impl {
struct ChannelsInput;
struct ChannelsOutput;
}  // namespace impl

/// One direction's convolution of each channel's buffer: the taps (a buffer of floats) and their
/// count, empty and 0 for a channel without one.
struct ChannelsConvolution {
  std::array<std::shared_ptr<MemoryHolder>, 4> weights;
  std::array<int, 4> counts{};
};

/// Splits its source into a `ChannelsHolder` ("kernel_channels_split"): one launch over the largest
/// buffer fills every channel that has one, reading the source once. It has no destination.
class ChannelsInput : public Kernel {
 public:
  ChannelsInput(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                const ChannelsTransform& transform, const std::array<float2, 4>& scale,
                const std::array<bool, 4>& enabled, bool wait_until_completed = false,
                const std::string& library_path = "");
  ~ChannelsInput() override;

  /// Makes the holder on the first run and fills every channel that has a buffer.
  void process() override;
  using Kernel::process;
  /// A source of another size drops the holder; the next run makes a new one.
  void set_source(const std::shared_ptr<TextureHolder>& source) override;
  /// The split has no destination: the argument is ignored.
  void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

  virtual void set_transform(const ChannelsTransform& transform);
  virtual ChannelsTransform& get_transform();

  /// Each buffer receives the row convolution of its channel's split values (mirrored at the
  /// buffer's edges), as a row pass over the split buffer would give it. None by default.
  void set_row_convolution(const ChannelsConvolution& rows);

  /// The holder of the last split (empty before the first run).
  std::shared_ptr<ChannelsHolder>& get_channels();

 private:
  std::unique_ptr<impl::ChannelsInput> impl_;
};

/// Writes the buffers of a `ChannelsHolder` into its destination ("kernel_channels_merge"): one
/// launch over the destination's size merges every channel that has a buffer; other channels keep
/// the destination's values (or the base's, see `set_base`). It has no source.
class ChannelsOutput : public Kernel {
 public:
  ChannelsOutput(const void* command_queue, const std::shared_ptr<TextureHolder>& destination,
                 const std::shared_ptr<ChannelsHolder>& channels, const ChannelsTransform& transform,
                 bool wait_until_completed = false, const std::string& library_path = "");
  ~ChannelsOutput() override;

  void process() override;
  using Kernel::process;
  /// The merge has no source: the argument is ignored.
  void set_source(const std::shared_ptr<TextureHolder>& source) override;

  virtual void set_transform(const ChannelsTransform& transform);
  virtual void set_channels(const std::shared_ptr<ChannelsHolder>& channels);
  virtual ChannelsTransform& get_transform();

  /// Each buffer is merged as a column pass over it would leave it. None by default.
  void set_column_convolution(const ChannelsConvolution& columns);
  /// The texture of the same size whose values the channels not replaced keep, read in the same
  /// launch; empty (the default): the destination's own.
  void set_base(const std::shared_ptr<TextureHolder>& base);

 private:
  std::unique_ptr<impl::ChannelsOutput> impl_;
};

}  // namespace korvanta

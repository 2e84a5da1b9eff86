/*
 * Splits a texture into four single-channel float planes on the GPU and merges such planes back
 * into a texture, with at most one kernel launch each way. The split stage makes its plane holder
 * on its first run and keeps it while the source's size holds. The merge stage shares ownership of
 * the holder it is given, so the split has to run first, and a replaced holder has to be handed
 * over again. Both stages bind their arguments through the same helpers, which mark an absent
 * plane or filter with a null pointer and a zero size or count.
 */
#include <korvanta/gpu/channels.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <korvanta/gpu/math_types.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/args/channels.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace impl {

struct ChannelItem {
  std::size_t key = 0;
  std::array<bool, 4> enabled{};
  std::shared_ptr<std::array<std::shared_ptr<MemoryHolder>, 4>> memory;
};

namespace {

// Rounds down: 1081 at a factor of 0.5 gives 540, and 1 gives 0, which leaves the channel without
// a buffer.
std::size_t scaled(std::size_t size, float factor) {
  return static_cast<std::size_t>(std::floor(static_cast<float>(size) * factor));
}

std::size_t pack_key(const ChannelsDesc& desc) {
  std::uint64_t key = 0;
  for (int i = 0; i < 4; ++i) {
    // A scale of 1 in both directions packs to 10100; four such channels, shifted by 0 to 3 bits,
    // add up to 10100 * 15 = 151500.
    const float packed = desc.scale[i].x * 10000.0f + desc.scale[i].y * 100.0f;
    key += static_cast<std::uint64_t>(packed) << i;
  }
  return static_cast<std::size_t>(key + desc.width * 1000000000ull + desc.height * 10000000ull);
}

}  // namespace

class ChannelsHolder final : public korvanta::ChannelsHolder, public Command {
 public:
  ChannelsHolder(const void* command_queue, const ChannelsDesc& desc, const std::array<bool, 4>& enabled)
      : Command(command_queue, false),
        item_(std::make_shared<ChannelItem>()),
        desc_(desc),
        channels_(std::make_shared<std::array<ChannelsDesc, 4>>()) {
    for (std::size_t i = 0; i < 4; ++i) {
      ChannelsDesc& channel = (*channels_)[i];
      channel = desc;
      channel.width = scaled(desc.width, desc.scale[i].x);
      channel.height = scaled(desc.height, desc.scale[i].y);
    }
    item_->key = pack_key(desc);
    item_->enabled = enabled;
    item_->memory = std::make_shared<std::array<std::shared_ptr<MemoryHolder>, 4>>();
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t bytes = (*channels_)[i].width * (*channels_)[i].height * sizeof(float);
      // `MemoryHolder::Make` throws for a zero length, so a plane scaled down to nothing stays
      // null, just like a disabled channel.
      if (bytes != 0 && enabled[i]) (*item_->memory)[i] = MemoryHolder::Make(command_queue, nullptr, bytes, 8);
    }
  }

  // Reports the scaled size even for a channel that has no buffer, which is why `planes_of` tests
  // `get_memory` first.
  std::size_t get_width(int channel) const override { return channels_->at(index(channel)).width; }
  std::size_t get_height(int channel) const override { return channels_->at(index(channel)).height; }
  float2 get_scale(int channel) const override { return desc_.scale.at(index(channel)); }
  // Carries the unscaled size, which `ChannelsInput::set_source` compares with the new source's.
  ChannelsDesc get_desc() const override { return desc_; }
  // Hands out the slot itself: assigning to it replaces the plane for everyone sharing this
  // holder, while the recorded width and height stay as they were.
  std::shared_ptr<MemoryHolder>& get_memory(int channel) override { return item_->memory->at(index(channel)); }
  const std::shared_ptr<MemoryHolder>& get_memory(int channel) const override {
    return item_->memory->at(index(channel));
  }
  std::size_t size() const override { return 4; }

 private:
  // A negative channel becomes a huge index, which the bounds check refuses as well.
  static std::size_t index(int channel) { return static_cast<std::size_t>(channel); }

  std::shared_ptr<ChannelItem> item_;
  ChannelsDesc desc_;
  std::shared_ptr<std::array<ChannelsDesc, 4>> channels_;
};

struct ChannelsInput {
  ChannelsDesc desc;
  std::array<bool, 4> enabled{};
  // Null until the first `process`, and again after a source of another size or a null one is set.
  std::shared_ptr<korvanta::ChannelsHolder> channels;
  ChannelsTransform transform;
  ChannelsConvolution rows;
};

struct ChannelsOutput {
  std::shared_ptr<korvanta::ChannelsHolder> channels;
  ChannelsTransform transform;
  ChannelsConvolution columns;
  // Null makes the merge read the destination itself as its source.
  std::shared_ptr<TextureHolder> base;
};

}  // namespace impl

namespace {

// The per-channel integers as the kernels take them, 0 when the stage does not receive them.
math::int4 int_params(const ChannelsTransform& transform, bool received) {
  math::int4 out{0, 0, 0, 0};
  if (received)
    for (std::size_t i = 0; i < 4; ++i) out[i] = transform.int_params[i];
  return out;
}

// The size of each channel's plane (0 for a channel without one) and the largest of them.
struct Planes {
  math::int4 widths{0, 0, 0, 0};
  math::int4 heights{0, 0, 0, 0};
  // The maxima are taken separately, so planes of 100 x 50 and 50 x 100 give 100 x 100, which
  // covers both.
  std::size_t width = 0, height = 0;
};

// The four plane pointers from slot `first` on, null for a channel without a buffer.
void set_planes(CommandEncoder& encoder, const ChannelsHolder& channels, unsigned first) {
  // Static storage keeps this address valid after the function returns; the eight zero bytes are
  // the null device pointer of an absent plane.
  static constexpr std::uint64_t none = 0;
  for (int i = 0; i < 4; ++i) {
    const int slot = static_cast<int>(first) + i;
    if (const std::shared_ptr<MemoryHolder>& buffer = channels.get_memory(i)) {
      encoder.set(buffer, slot);
    } else {
      encoder.set(&none, sizeof none, slot);
    }
  }
}

// The taps of each channel from slot `first` on (null where none), then their counts.
void set_convolution(CommandEncoder& encoder, const ChannelsConvolution& convolution, unsigned first) {
  static constexpr std::uint64_t none = 0;
  math::int4 counts{0, 0, 0, 0};
  for (std::size_t i = 0; i < 4; ++i) {
    const int slot = static_cast<int>(first + i);
    // A buffer with a zero count, or a count without a buffer, is treated as no filter: the slot
    // gets null and the count stays 0.
    const bool taps = convolution.weights[i] && convolution.counts[i] > 0;
    if (taps) {
      encoder.set(convolution.weights[i], slot);
      counts[i] = convolution.counts[i];
    } else {
      encoder.set(&none, sizeof none, slot);
    }
  }
  // The counts go right behind the four tap pointers, so the argument layout has to keep these
  // five slots consecutive.
  encoder.set(counts, static_cast<int>(first + 4));
}

Planes planes_of(const ChannelsHolder& channels) {
  Planes p;
  for (int i = 0; i < 4; ++i) {
    // With 1920 x 1080 and 960 x 540 planes in channels 0 and 1 only, widths become {1920, 960, 0,
    // 0} and the largest width 1920.
    if (!channels.get_memory(i)) continue;
    const auto c = static_cast<std::size_t>(i);
    p.widths[c] = static_cast<std::int32_t>(channels.get_width(i));
    p.heights[c] = static_cast<std::int32_t>(channels.get_height(i));
    p.width = std::max(p.width, channels.get_width(i));
    p.height = std::max(p.height, channels.get_height(i));
  }
  return p;
}

}  // namespace

// Each call allocates new planes; an exception from the allocation reaches the caller.
std::shared_ptr<ChannelsHolder> ChannelsDesc::make(const void* command_queue, const std::array<bool, 4>& enabled) const {
  return std::make_shared<impl::ChannelsHolder>(command_queue, *this, enabled);
}

ChannelsTransform ChannelsTransform::inverted() const {
  ChannelsTransform copy = *this;
  // Swaps directions 0 and 1 and turns any other value into 2; factors, mode and integer
  // parameters are carried over unchanged.
  copy.direction = direction == 0 ? 1 : direction == 1 ? 0 : 2;
  return copy;
}

ChannelsInput::ChannelsInput(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                             const ChannelsTransform& transform, const std::array<float2, 4>& scale,
                             const std::array<bool, 4>& enabled, bool wait_until_completed,
                             const std::string& library_path)
    : Kernel(command_queue, module::names::channels_split, source, nullptr, wait_until_completed, library_path),
      impl_(std::make_unique<impl::ChannelsInput>()) {
  // Without a source the size is 0 x 0, for which no planes are allocated and `process` launches
  // nothing.
  impl_->desc.width = source ? source->get_width() : 0;
  impl_->desc.height = source ? source->get_height() : 0;
  impl_->desc.scale = scale;
  impl_->enabled = enabled;
  impl_->transform = transform;
}

ChannelsInput::~ChannelsInput() = default;

void ChannelsInput::set_source(const std::shared_ptr<TextureHolder>& source) {
  Kernel::set_source(source);
  impl_->desc.width = source ? source->get_width() : 0;
  impl_->desc.height = source ? source->get_height() : 0;
  if (!impl_->channels) return;
  const ChannelsDesc held = impl_->channels->get_desc();
  // A source of the same size reuses the planes. Dropping the holder releases only this stage's
  // share, so a merge stage that was given it keeps the old planes until `set_channels` is called.
  if (!source || held.width != impl_->desc.width || held.height != impl_->desc.height) impl_->channels.reset();
}

// The argument is ignored because the split writes to the planes, not to a texture.
void ChannelsInput::set_destination(const std::shared_ptr<TextureHolder>&) { Kernel::set_destination(nullptr); }

void ChannelsInput::set_transform(const ChannelsTransform& transform) { impl_->transform = transform; }
ChannelsTransform& ChannelsInput::get_transform() { return impl_->transform; }
void ChannelsInput::set_row_convolution(const ChannelsConvolution& rows) { impl_->rows = rows; }
// Empty before the first `process`, so the merge stage can only be given the holder after that.
std::shared_ptr<ChannelsHolder>& ChannelsInput::get_channels() { return impl_->channels; }

void ChannelsInput::process() {
  // The enabled channels and scales are read only here, when a holder is made.
  if (!impl_->channels) impl_->channels = impl_->desc.make(get_command_queue(), impl_->enabled);
  const ChannelsHolder& channels = *impl_->channels;
  const ChannelsTransform& t = impl_->transform;
  const Planes planes = planes_of(channels);
  if (planes.width == 0 || planes.height == 0) return;
  const std::shared_ptr<TextureHolder> source = get_source();
  // One launch over the largest plane splits every channel.
  execute([&](CommandEncoder& encoder) {
    namespace arg = module::channels_split;
    encoder.set(source, arg::source);
    set_planes(encoder, channels, arg::plane0);
    encoder.set(planes.widths, arg::widths);
    encoder.set(planes.heights, arg::heights);
    encoder.set(t.factors_a, arg::factor_a);
    // The split passes the integers under `int_params_in` and the merge under `int_params_out`, so
    // a transform can apply them in one stage alone.
    encoder.set(int_params(t, t.int_params_in), arg::int_params);
    encoder.set(std::int32_t{t.direction}, arg::direction);
    encoder.set(std::int32_t{t.mode}, arg::mode);
    set_convolution(encoder, impl_->rows, arg::weights0);
    return CommandEncoder::Size{planes.width, planes.height, 1};
  });
}

// The column convolution and the base texture start out empty and are set through their own
// setters.
ChannelsOutput::ChannelsOutput(const void* command_queue, const std::shared_ptr<TextureHolder>& destination,
                               const std::shared_ptr<ChannelsHolder>& channels, const ChannelsTransform& transform,
                               bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, module::names::channels_merge, nullptr, destination, wait_until_completed, library_path),
      impl_(std::make_unique<impl::ChannelsOutput>(impl::ChannelsOutput{channels, transform})) {}

ChannelsOutput::~ChannelsOutput() = default;

void ChannelsOutput::set_source(const std::shared_ptr<TextureHolder>&) { Kernel::set_source(nullptr); }
void ChannelsOutput::set_transform(const ChannelsTransform& transform) { impl_->transform = transform; }
void ChannelsOutput::set_channels(const std::shared_ptr<ChannelsHolder>& channels) { impl_->channels = channels; }
ChannelsTransform& ChannelsOutput::get_transform() { return impl_->transform; }
void ChannelsOutput::set_column_convolution(const ChannelsConvolution& columns) { impl_->columns = columns; }
void ChannelsOutput::set_base(const std::shared_ptr<TextureHolder>& base) { impl_->base = base; }

void ChannelsOutput::process() {
  // Unlike the split, this stage cannot make planes itself, so a missing holder is an error rather
  // than an empty run.
  if (!impl_->channels) throw std::invalid_argument("ChannelsOutput: no channels to merge");
  const ChannelsHolder& channels = *impl_->channels;
  const ChannelsTransform& t = impl_->transform;
  const Planes planes = planes_of(channels);
  // With no plane to merge, the destination is left untouched.
  if (planes.width == 0 || planes.height == 0) return;
  const std::shared_ptr<TextureHolder> destination = get_destination();
  // One launch over the destination merges every channel.
  execute([&](CommandEncoder& encoder) {
    namespace arg = module::channels_merge;
    // Without a base the destination is bound to both slots, so the kernel's source is what the
    // destination already holds.
    encoder.set(impl_->base ? impl_->base : destination, arg::source);
    encoder.set(destination, arg::destination);
    set_planes(encoder, channels, arg::plane0);
    encoder.set(planes.widths, arg::widths);
    encoder.set(planes.heights, arg::heights);
    encoder.set(t.factors_a, arg::factor_a);
    encoder.set(t.factors_b, arg::factor_b);
    encoder.set(int_params(t, t.int_params_out), arg::int_params);
    encoder.set(std::int32_t{t.direction}, arg::direction);
    encoder.set(std::int32_t{t.mode}, arg::mode);
    set_convolution(encoder, impl_->columns, arg::weights0);
    // The launch follows the destination, not the planes: 960 x 540 planes merged into a 1920 x
    // 1080 texture still run over 1920 x 1080.
    return CommandEncoder::Size::From(destination);
  });
}

}  // namespace korvanta

/*
 * Scatters random patches over a picture. A PatchKernel plans how many slots to draw,
 * draw_batches() splits them into launches of at most six, and each PatchNxKernel picks tiles when
 * built and fills one parameter block per slot in setup(). All of them share one PatchKernelImpl,
 * which holds the random engines, the chosen textures and the count of negatives left, so the
 * order of batches and slots decides what each patch looks like. Frozen patches take their choices
 * from the parameter cache instead of drawing new ones for each frame.
 */
#include <korvanta/kernels/patch_kernel.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include <korvanta/common/hash.h>
#include <korvanta/common/log.h>
#include <korvanta/gpu/command_encoder.h>
#include <korvanta/gpu/memory_holder.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/module/kernel_names.h>

namespace korvanta {

namespace arg = module::patch_overlay;

namespace {

// Kinds that never turn (scratches) keep one set of choices for this many frames.
constexpr double scratch_hold_frames = 5.0;
// The count jitter reaches this far below the count.
constexpr int count_jitter_span = 10;
// Per-patch random ranges.
constexpr float opacity_jitter_min = 0.7f;
constexpr float size_jitter_min = 0.4f;
// Each corner coordinate of a tile is moved by a normal draw with these values.
// make_perspective_jitter() measures them inwards, so the negative mean pushes corners outwards on
// average.
constexpr float corner_mean = -0.2f;
constexpr float corner_deviation = 0.2f;
// The placeholder tile and the placeholder mask.
constexpr int placeholder_mem_flags = 1;

// The entry at index k is the kernel that draws k + 1 patches, so the order must be kept.
constexpr std::array<const char*, arg::max_batch> batch_names = {
    module::names::patch01_overlay, module::names::patch02_overlay, module::names::patch03_overlay,
    module::names::patch04_overlay, module::names::patch05_overlay, module::names::patch06_overlay,
};

}  // namespace

// Makes a mask of one texel for when the caller gave none. It takes the source's pixel format, and
// the four ones are passed only for rgba_float, the format they fit.
std::shared_ptr<TextureHolder> open_mask(const void* queue, const std::shared_ptr<TextureHolder>& source) {
  TextureDesc desc = source ? source->get_desc() : TextureDesc{};
  desc.width = 1;
  desc.height = 1;
  desc.depth = 1;
  desc.type = TextureDesc::type_2d;
  const float texel[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  return desc.pixel_format == TextureDesc::rgba_float ? desc.make(queue, texel) : desc.make(queue);
}

const char* patch_kernel_name(int batch) {
  if (batch < 1 || batch > static_cast<int>(arg::max_batch)) throw std::out_of_range("patch batch of 1 to 6");
  return batch_names[static_cast<std::size_t>(batch - 1)];
}

namespace impl {

// Seeds depend only on the frame and the id, so drawing the same frame again gives the same
// patches. The three engines are separate, so an extra draw from one does not shift the numbers of
// the others.
PatchRandom::PatchRandom(double frame_time, const states::PatchState& state) {
  const bool turns = state.switches[3];
  // Without rotation, frames 0 to 4 give 0 and frames 5 to 9 give 1, so the choices hold for five
  // frames.
  const double frame = turns ? frame_time : std::floor(frame_time / scratch_hold_frames);
  const auto bits = std::bit_cast<std::uint64_t>(frame == 0.0 ? 0.0 : frame);  // -0 is frame 0
  const std::uint64_t base = fnv1a64_add(fnv1a64_add(fnv1a64_offset_basis, bits), state.get_id_hash());
  choice.seed(fnv1a64_add(base, 1));
  count.seed(fnv1a64_add(base, 2));
  patch.seed(fnv1a64_add(base, 3));
}

float PatchRandom::uniform(std::mt19937_64& engine, float min, float max) {
  // The top 24 bits of the engine fit a float exactly, so u runs from 0 up to, but not including,
  // 1. The standard's real distribution may differ between libraries; this does not.
  const float u = static_cast<float>(engine() >> 40) * 0x1p-24f;
  return min + (max - min) * u;
}

float patch_reference_width(const states::PatchState& first) {
  // Set by the first call and kept for the life of the process; later arguments are ignored, so
  // all patches are scaled against one width.
  static const float reference = static_cast<float>(first.reference_size);
  return reference;
}

std::array<float, 9> make_perspective_jitter(const std::array<float, 8>& j, bool vary) {
  const cv::Point2f from[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  cv::Point2f to[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  if (vary) {
    // Going through 1 + v rounds v to the precision of that sum. Using v directly could change the
    // last bits of the corners.
    const auto one_less = [](float v) { return (1.0f + v) - 1.0f; };
    // With every value at -0.2 the corners become (-0.2, 1.2), (1.2, 1.2), (1.2, -0.2) and (-0.2,
    // -0.2): the unit square grown by 0.2 on each side.
    to[0] = {j[0], 1.0f - one_less(j[1])};
    to[1] = {1.0f - one_less(j[2]), 1.0f - one_less(j[3])};
    to[2] = {1.0f - j[4], j[5]};
    to[3] = {j[6], j[7]};
  }
  // Maps the unit square onto the moved corners. Without variation both squares are equal and the
  // matrix is the identity.
  const cv::Mat m = cv::getPerspectiveTransform(from, to);
  std::array<float, 9> out{};
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row)
      out[static_cast<std::size_t>(3 * col + row)] = static_cast<float>(m.at<double>(row, col));
  return out;
}

PatchKernelImpl::PatchKernelImpl(const void* queue, const states::PatchState& s,
                                 const std::shared_ptr<const PatchBundle>& b, const PatchKernel::Options& o)
    : command_queue(queue), state(s), bundle(b), options(o), random(o.frame_time, s) {}

std::size_t PatchKernelImpl::patch_count() const {
  // An amount of 10 with a factor of 0.75 gives 7 patches; a frozen state ignores the factor and
  // gives 10.
  const float n = std::floor(state.amount.value * (options.freeze ? 1.0f : state.amount_factor));
  // A negative amount (a preset may carry one) draws nothing.
  return std::isfinite(n) && n > 0.0f ? static_cast<std::size_t>(n) : 0;
}

namespace {

std::vector<PatchSlot> slots_of(const std::shared_ptr<PatchKernelImpl>& patch, int offset, int count) {
  std::vector<PatchSlot> slots;
  for (int k = 0; k < count; ++k) slots.push_back({patch, offset + k});
  return slots;
}

}  // namespace

PatchNxKernel::PatchNxKernel(const void* command_queue, const char* kernel_name, int offset, int count,
                             const std::shared_ptr<PatchKernelImpl>& patch,
                             const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                             const std::string& library_path)
    : PatchNxKernel(command_queue, kernel_name, slots_of(patch, offset, count), source, destination,
                    wait_until_completed, library_path) {}

PatchNxKernel::PatchNxKernel(const void* command_queue, const char* kernel_name, std::vector<PatchSlot> slots,
                             const std::shared_ptr<TextureHolder>& source,
                             const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                             const std::string& library_path)
    : korvanta::Kernel(command_queue, kernel_name, source, destination, wait_until_completed, library_path),
      slots_(std::move(slots)) {
  // Several slots usually share one patch. The call returns at once when that patch already has
  // its full number of textures, and otherwise adds to those it has.
  for (const PatchSlot& slot : slots_) choose_textures(*slot.patch);
}

PatchNxKernel::~PatchNxKernel() = default;

void PatchNxKernel::choose_textures(PatchKernelImpl& p) {
  const std::size_t n = p.patch_count();
  if (!p.bundle || p.textures.size() >= n) return;
  const float sb = p.state.size_balance.map();
  const std::vector<std::size_t> classes = p.bundle->get_ids();
  // Class weights fall in a straight line. With a size balance of 0.5 they are 1, 0.5 and 0; for n
  // = 10 the total is 10 + 5 = 15, and the shares without jitter are floor(100 / 15) = 6 and
  // floor(50 / 15) = 3.
  const auto weight = [&](std::size_t k) { return std::max(0.0f, 1.0f - (1.0f - sb) * static_cast<float>(k)); };
  std::size_t total = 0;
  for (std::size_t k = 0; k < classes.size(); ++k) total += static_cast<std::size_t>(std::floor(weight(k) * n));
  if (total == 0) return;
  const bool jitter = p.options.amount_jitter && !p.options.freeze;
  for (std::size_t k = 0; k < classes.size(); ++k) {
    std::size_t h = n;
    if (jitter) h = std::uniform_int_distribution<std::size_t>(n / 2, n)(p.random.choice);
    const std::size_t images = p.bundle->count(classes[k]);
    const float share = std::floor(weight(k) * static_cast<float>(h * n) / static_cast<float>(total));
    // Capping the share at the number of images also skips an empty class, for which images - 1
    // below would wrap around.
    const std::size_t wanted = std::min(share > 0.0f ? static_cast<std::size_t>(share) : std::size_t{0}, images);
    for (std::size_t i = 0; i < wanted && p.textures.size() < n; ++i) {
      const std::size_t v = p.textures.size();
      std::size_t index = std::uniform_int_distribution<std::size_t>(0, images - 1)(p.random.choice);
      // The position in the texture list serves as the slot, so a frozen patch gets back the index
      // first chosen for that position.
      if (p.options.freeze) index = get_patch_params_cache()->get_value(index, p.state, v);
      const PatchBundle::Image& image = p.bundle->get(classes[k], index);
      // A missing or undecodable tile is left out: the frame draws fewer patches.
      if (auto texture = get_patch_cache()->get_texture(p.command_queue, image, index)) p.textures.push_back(texture);
    }
  }
}

PatchParams PatchNxKernel::make_patch_params(PatchKernelImpl& p) {
  const states::PatchState& s = p.state;
  // All draws below come from one engine, so their order fixes the look of this patch and of those
  // after it. Size and corner jitter are drawn even when their switches are off, which keeps those
  // switches from shifting the numbers that follow.
  std::mt19937_64& e = p.random.patch;
  PatchParams block{};
  block.negative = --p.negative_remaining > 0 ? 1 : 0;
  block.position[0] = PatchRandom::uniform(e, 0.0f, 1.0f);
  block.position[1] = PatchRandom::uniform(e, 0.0f, 1.0f);
  const float opacity_jitter = PatchRandom::uniform(e, opacity_jitter_min, 1.0f);
  const float size_jitter_a = PatchRandom::uniform(e, size_jitter_min, 1.0f);
  const float size_jitter_b = PatchRandom::uniform(e, size_jitter_min, 1.0f);
  std::normal_distribution<float> corner(corner_mean, corner_deviation);
  std::array<float, 8> j{};
  for (float& v : j) v = corner(e);
  const bool vary_size_b = s.switches[0], vary_size_a = s.switches[1], vary_perspective = s.switches[2],
             vary_rotation = s.switches[3];
  block.rotation = vary_rotation ? std::normal_distribution<float>(0.0f, 1.0f)(e) : 0.0f;
  const std::array<float, 9> perspective = make_perspective_jitter(j, vary_perspective);
  std::copy(perspective.begin(), perspective.end(), block.perspective);
  const int flip = std::uniform_int_distribution<int>(0, 3)(e);
  // Of the four equally likely values, 0 flips nothing, 1 flips b, 2 flips a and 3 flips both.
  block.flip_a = flip == 3 || flip == 2 ? 1 : 0;
  block.flip_b = flip == 3 || flip == 1 ? 1 : 0;
  block.size_a = vary_size_a ? size_jitter_a * s.scale.map() : 1.0f;
  block.size_b = vary_size_b ? size_jitter_b * s.scale.map() : 1.0f;
  // Filled in by adjust_params(), which knows the size of the source.
  block.frame_scale = 0.0f;
  block.opacity = opacity_jitter * s.opacity.map();
  block.chromaticity = s.chromaticity.map();
  return block;
}

// Converts a block from the full picture to the visible part. It changes position and sizes in
// place, so it must run exactly once per block.
void PatchNxKernel::adjust_params(PatchParams& block, const states::PatchState& state) {
  float origin[2] = {0.0f, 0.0f}, extent[2] = {1.0f, 1.0f};
  if (const auto& shared = get_shared_params(); shared && shared->size() >= 4) {
    origin[0] = (*shared)[0];
    origin[1] = (*shared)[1];
    extent[0] = (*shared)[2];
    extent[1] = (*shared)[3];
  }
  // With an origin of 0.25 and an extent of 0.5, a position of 0.5 stays 0.5 and 0.75 becomes 1.
  // Positions outside the visible part land outside 0 to 1.
  block.position[0] = (block.position[0] - origin[0]) / extent[0];
  block.position[1] = (block.position[1] - origin[1]) / extent[1];
  const float reference = patch_reference_width(state);
  const auto source = get_source();
  const float w = static_cast<float>(source->get_width());
  const float h = static_cast<float>(source->get_height());
  block.frame_scale = std::fmax(w / reference, h / reference) / std::fmin(extent[0], extent[1]);
  // The size follows the full picture, not the part: a source 960 wide showing half of the width,
  // with a reference of 1920, gives 960 / 0.5 / 1920 = 1, as the whole picture at 1920 would.
  const float f = std::fmax(w / extent[0] / reference, h / extent[1] / reference);
  block.size_a *= f;
  block.size_b *= f;
}

void PatchNxKernel::setup(CommandEncoder& encoder) {
  const int count = static_cast<int>(slots_.size());
  for (int k = 0; k < count; ++k) {
    PatchKernelImpl& p = *slots_[static_cast<std::size_t>(k)].patch;
    const bool freeze = p.options.freeze;
    const std::size_t n = static_cast<std::size_t>(slots_[static_cast<std::size_t>(k)].number);
    const std::size_t size = p.textures.size();
    // Slots beyond the number of textures start over: slot 7 with 3 textures uses texture 1. The
    // test for zero prevents a remainder by zero.
    const std::size_t t = n != 0 && size != 0 ? n % size : 0;
    if (p.textures.empty() && !p.placeholder) {
      // No tile could be had: a tile of no mark, which the kernel never draws.
      TextureDesc desc;
      desc.width = desc.height = desc.depth = 1;
      desc.pixel_format = TextureDesc::rgba_float;
      desc.mem_flags = placeholder_mem_flags;
      const float black[4] = {0.0f, 0.0f, 0.0f, 0.0f};
      p.placeholder = desc.make(get_command_queue(), black);
    }
    encoder.set(p.textures.empty() ? p.placeholder : p.textures[t], static_cast<int>(arg::patch(k)));
    PatchParams block = make_patch_params(p);
    if (freeze) {
      // The block is stored before adjust_params() runs, so the cache holds values that do not
      // depend on the source size or the viewport.
      block = get_patch_params_cache()->get_params(block, p.state, t);
      // These two are not part of the cache key, so they are taken from the current settings;
      // otherwise a frozen patch would ignore changes to them.
      block.opacity = p.state.opacity.map();
      block.chromaticity = p.state.chromaticity.map();
    }
    adjust_params(block, p.state);
    auto buffer = MemoryHolder::Make(get_command_queue(), &block, sizeof block);
    // The patch keeps a reference, so the buffer outlives this call and can be read through
    // param_buffers().
    p.param_buffers.push_back(buffer);
    encoder.set(buffer, static_cast<int>(arg::params(k)));
  }
  // One mask serves the whole batch, that of the first slot, so there must be at least one slot.
  // It is held by reference, so a mask made here is reused by later batches that start with the
  // same patch.
  std::shared_ptr<TextureHolder>& mask = slots_.front().patch->options.mask;
  if (!mask) mask = open_mask(get_command_queue(), get_source());
  // The mask's argument index depends on the number of patches, because it differs between the
  // batch kernels.
  encoder.set(mask, static_cast<int>(arg::mask(static_cast<unsigned>(count))));
}

std::vector<PatchSlot> plan_patches(const std::shared_ptr<PatchKernelImpl>& patch) {
  PatchKernelImpl& p = *patch;
  const std::size_t n = p.patch_count();
  std::size_t count = n;
  if (p.options.amount_jitter && !p.options.freeze) {
    // The subtraction is guarded because the count is unsigned: 25 patches give a range of 15 to
    // 25, and 6 give 0 to 6.
    const std::size_t low = count > static_cast<std::size_t>(count_jitter_span) ? count - count_jitter_span : 0;
    count = std::uniform_int_distribution<std::size_t>(low, count)(p.random.count);
  }
  if (count == 0 || !p.bundle || p.bundle->get_ids().empty() || n == 0) return {};
  return slots_of(patch, 0, static_cast<int>(count));
}

bool draw_batches(korvanta::Kernel& owner, const std::vector<PatchSlot>& slots,
                  const std::shared_ptr<TextureHolder>& source, const std::shared_ptr<TextureHolder>& destination) {
  auto current = source;
  bool drawn = false;
  // Fourteen slots make batches of 6, 6 and 2.
  for (std::size_t first = 0; first < slots.size(); first += arg::max_batch) {
    const std::size_t batch = std::min<std::size_t>(arg::max_batch, slots.size() - first);
    try {
      std::vector<PatchSlot> part(slots.begin() + static_cast<std::ptrdiff_t>(first),
                                  slots.begin() + static_cast<std::ptrdiff_t>(first + batch));
      PatchNxKernel kernel(owner.get_command_queue(), patch_kernel_name(static_cast<int>(batch)), std::move(part),
                           current, destination, owner.get_wait_completed(), owner.get_library_path());
      // Must come before process(): adjust_params() reads the viewport from these parameters.
      kernel.set_shared_params(owner.get_shared_params());
      kernel.Kernel::process();
      // Later batches draw on top of what is already there. Since this is set only after a batch
      // succeeds, a failed first batch leaves the next one reading the untouched source.
      current = destination;
      drawn = true;
    } catch (const std::exception& e) {
      // The batch is skipped; the others still draw.
      KORVANTA_LOG(" **** PatchKernel batch error: %s", e.what());
    }
  }
  return drawn;
}

}  // namespace impl

PatchKernel::PatchKernel(const void* command_queue, const states::PatchState& state,
                         const std::shared_ptr<const PatchBundle>& bundle, const Options& options,
                         const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
                         const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path),
      impl_(std::make_shared<impl::PatchKernelImpl>(command_queue, state, bundle, options)) {
  set_patch_state(state);
}

PatchKernel::~PatchKernel() = default;

void PatchKernel::set_patch_state(const states::PatchState& state) {
  // The state has to be replaced first, because patch_count() below reads it. Clearing the
  // textures makes the next batch choose tiles for the new settings.
  impl_->state = state;
  impl_->textures.clear();
  impl_->negative_remaining =
      static_cast<int>(state.negative_balance.map() * static_cast<float>(impl_->patch_count()));
}

std::size_t PatchKernel::patch_count() const { return impl_->patch_count(); }

const std::vector<std::shared_ptr<MemoryHolder>>& PatchKernel::param_buffers() const { return impl_->param_buffers; }

const std::vector<std::shared_ptr<TextureHolder>>& PatchKernel::textures() const { return impl_->textures; }

// With amount jitter each call draws from the count engine, so calling this again may return a
// different number of slots.
std::vector<impl::PatchSlot> PatchKernel::plan() { return impl::plan_patches(impl_); }

void PatchKernel::process() {
  const auto source = get_source();
  const auto destination = get_destination();
  if (!source || !destination) return;
  // Nothing drawn (nothing to draw, or every batch failed): a copy, which drawing in place makes
  // needless.
  if (!impl::draw_batches(*this, plan(), source, destination) && source != destination)
    PassKernel(get_command_queue(), source, destination).process();
}

}  // namespace korvanta

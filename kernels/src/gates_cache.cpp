/*
 * Picks, decodes and prepares the film-gate and perforation pictures for a frame, and caches the
 * results by queue, destination size, fit and picture. A request first updates the bundle and
 * overscan settings; a change in either empties both maps and raises the generation. The picture
 * index comes from a seeded hash of the frame number, so the same frame shows the same picture in
 * any order of rendering. Decoding and GPU work run on a snapshot outside the lock, and a result
 * enters the cache only if the generation is still that of the snapshot.
 */
#include <korvanta/kernels/gates_cache.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <korvanta/common/hash.h>
#include <korvanta/common/log.h>
#include <korvanta/gpu/kernel.h>
#include <korvanta/gpu/texture_holder.h>
#include <korvanta/gpu/texture_input.h>
#include <korvanta/kernels/fast_blur.h>

namespace korvanta {

namespace {

// Applied as it stands whatever the size of the picture, unlike the defocus radius, which is
// scaled to the texture.
constexpr float perforation_blur_radius = 1.3f;
constexpr int defocus_blur_kind = 1;
constexpr int perforation_blur_kind = 0;

// A well-mixed 64-bit word of any input (the splitmix64 finaliser).
std::uint64_t mix64(std::uint64_t z) {
  // Without this addition an input of 0 would pass through the shifts and multiplications as 0.
  z += 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Negative frames wrap modulo 2^64, which is well defined, so they hash like any other frame.
std::uint64_t word_of(std::int64_t v) { return static_cast<std::uint64_t>(v); }

// The seed of a picture set's choices: the format, the set and what the settings pick in it.
std::uint64_t set_seed(const OverscanBundleDefinition& bundle, const std::string& set, std::uint64_t salt) {
  // The salt keeps the streams apart: gate shapes use 0 and perforations 1, so a shape whose id
  // equals a perforation set's name still gets its own sequence.
  return mix64(fnv1a64(bundle.id) ^ mix64(fnv1a64(set) ^ salt));
}

// Turns a time into a whole frame, rounding down, so -0.5 belongs to frame -1. A time that is not
// finite becomes frame 0. The clamp keeps the cast within 64 bits and leaves room for the frame -
// 1 and frame + 1 that frame_index looks at.
std::int64_t frame_of(double time) {
  if (!std::isfinite(time)) return 0;
  return static_cast<std::int64_t>(std::floor(std::clamp(time, -9.0e15, 9.0e15)));
}

// The FNV-1a hash of the eight bytes of the format's id hash, least significant first.
std::uint64_t format_term(const OverscanBundleDefinition& bundle) {
  const std::uint64_t id = fnv1a64(bundle.id);
  unsigned char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(id >> (8 * i));
  return fnv1a64(std::string_view(reinterpret_cast<const char*>(bytes), sizeof bytes));
}

// Mode 0 selects the negative set and every other value the positive one. The seed, the key and
// the identity in get_perforation_texture split the modes the same way and have to stay in step.
const GateImageSet* perforation_set(const OverscanBundleDefinition& bundle, int perforation_mode) {
  return perforation_mode == 0 ? bundle.negative_perforation.images : bundle.positive_perforation.images;
}

// A missing set counts as empty, so callers need a single test for having no picture.
int count_of(const GateImageSet* set) { return set ? static_cast<int>(set->size()) : 0; }

// Decodes a picture into a float RGBA texture on the queue; empty when it does not decode.
std::shared_ptr<TextureHolder> decode(const void* queue, EncodedImage bytes) {
  TextureInput input(queue, TextureDesc::rgba_float);
  if (const Error error = input.load_from_image(bytes.data(), bytes.size())) {
    KORVANTA_LOG(" **** Gate patch cache error: image buffer is not VALID. message = %s", error.message().c_str());
    return nullptr;
  }
  return input.get_texture();
}

}  // namespace

namespace impl {

// Chooses a picture for a frame without keeping any history, so frames can be rendered in any
// order. With two or more pictures, neighbouring frames never show the same one. Two pictures
// simply alternate, the lowest bit of the seed deciding which comes first. The parity helper gives
// 0 or 1 for negative frames too: -3 yields 1.
int gates_cache::frame_index(std::uint64_t seed, std::int64_t frame, int count) {
  if (count <= 1) return 0;
  const auto parity = [](std::int64_t f) { return static_cast<int>(((f % 2) + 2) % 2); };
  if (count == 2) return (parity(frame) + static_cast<int>(seed & 1)) % 2;
  const auto draw = [&](std::int64_t f, int n) { return static_cast<int>(mix64(seed ^ mix64(word_of(f))) % n); };
  // Even frames draw freely; an odd frame draws among the pictures its two neighbours do not show.
  if (parity(frame) == 0) return draw(frame, count);
  // Both neighbours are even, so their pictures are free draws that can be recomputed here without
  // recursion.
  const int a = draw(frame - 1, count);
  const int b = draw(frame + 1, count);
  const int lo = std::min(a, b), hi = std::max(a, b);
  // Draws from the reduced count, then steps over the excluded indices in ascending order. With 5
  // pictures and neighbours 1 and 3, the draw is 0, 1 or 2 and becomes 0, 2 or 4: 1 moves to 2,
  // and 2 moves to 3 and then to 4. Testing hi before lo would let excluded pictures through.
  int v = draw(frame, count - (a == b ? 1 : 2));
  if (v >= lo) ++v;
  if (a != b && v >= hi) ++v;
  return v;
}

// A plain sum, so different requests can share a key: one more in width weighs as much as 100 more
// in height. Each cache entry therefore carries an Identity with the separate values, which a
// lookup must compare before it uses the entry.
std::uint64_t gates_cache::gate_key(const void* command_queue, const TextureDesc& destination,
                                    const OverscanBundleDefinition& bundle, bool fit_height, int index,
                                    std::size_t picture_bytes) {
  const auto q = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(command_queue));
  return q + (fit_height ? 1000u : 0u) + 10u * static_cast<std::uint64_t>(index) + format_term(bundle) +
         10'000'000ull * destination.width + 100'000ull * destination.height + 1'000'000'000ull * picture_bytes;
}

std::uint64_t gates_cache::perforation_key(const void* command_queue, const TextureDesc& destination,
                                           const OverscanBundleDefinition& bundle, bool fit_height, int index,
                                           std::size_t picture_bytes, int perforation_mode) {
  // The extra term equals that of ten picture bytes, so the key alone does not separate the modes;
  // the Identity does.
  return gate_key(command_queue, destination, bundle, fit_height, index, picture_bytes) +
         (perforation_mode == 0 ? 10'000'000'000ull : 0u);
}

void gates_cache::reset() {
  std::lock_guard guard(mutex_);
  reset_unlocked();
}

// The caller must hold the mutex. Raising the generation is as important as clearing the maps: it
// stops a split that is being made under the old settings from being stored afterwards.
void gates_cache::reset_unlocked() {
  gate_splits_.clear();
  perforation_splits_.clear();
  ++generation_;
}

void gates_cache::set_bundle(const std::shared_ptr<const OverscanBundleDefinition>& bundle) {
  std::lock_guard guard(mutex_);
  // Bundles are told apart by the hash of their id alone. A new object with the same id leaves the
  // held bundle and the cached splits in place.
  if (bundle_ && bundle && fnv1a64(bundle_->id) == fnv1a64(bundle->id)) return;
  bundle_ = bundle;
  reset_unlocked();
}

void gates_cache::set_state(const states::Overscan& overscan) {
  std::lock_guard guard(mutex_);
  // Any difference in the overscan settings drops every split, because flip and defocus are baked
  // into the textures but are not part of the key.
  if (overscan == overscan_) return;
  overscan_ = overscan;
  reset_unlocked();
}

void gates_cache::take_unlocked(const Request& request) {
  set_bundle(request.bundle);
  set_state(request.overscan);
}

std::size_t gates_cache::gate_count() const {
  std::lock_guard guard(mutex_);
  return gate_splits_.size();
}

std::size_t gates_cache::perforation_count() const {
  std::lock_guard guard(mutex_);
  return perforation_splits_.size();
}

std::uint64_t gates_cache::generation() const {
  std::lock_guard guard(mutex_);
  return generation_;
}

// Brings a picture to the size the bundle asks for. A picture that already has the destination's
// height is returned as it is, whatever its width. A fitted size with a zero side gives null.
std::shared_ptr<TextureHolder> gates_cache::fit_picture(const std::shared_ptr<TextureHolder>& picture,
                                                        const TextureDesc& destination, bool fit_height,
                                                        const Snapshot& snapshot) const {
  if (picture->get_height() == destination.height) return picture;
  const TextureDesc desc = snapshot.bundle->get_fit_desc(snapshot.overscan, destination, picture->get_desc(), fit_height);
  if (desc.width == 0 || desc.height == 0) return nullptr;
  auto fitted = TextureHolder::Make(picture->get_command_queue(), desc);
  // Shrunk to half or less, bilinear taps would skip texels: every texel counts by its area then.
  const bool shrinks = desc.width * 2 <= picture->get_width() && desc.height * 2 <= picture->get_height();
  ResampleKernel(picture->get_command_queue(), picture, fitted,
                 shrinks ? ResampleKernel::box_average : ResampleKernel::bilinear)
      .process();
  return fitted;
}

template <class Split>
std::shared_ptr<Split> gates_cache::store(std::unordered_map<std::uint64_t, Entry<Split>>& splits, std::uint64_t key,
                                          const Identity& identity, const std::shared_ptr<Split>& split,
                                          std::uint64_t generation) {
  std::lock_guard guard(mutex_);
  // A reset since the snapshot means other settings now hold: the split is the caller's alone.
  if (generation_ != generation) return split;
  // Replaces whatever the key held. That covers two threads that made the same split at once, and
  // a different request whose key happens to be equal.
  Entry<Split>& entry = splits[key];
  entry = {identity, split};
  return entry.split;
}

// Returns the four edge pieces of the gate picture for the requested time, or null when there is
// no bundle, shape or picture or when preparing it fails. Failures are not stored, so the next
// request tries again.
std::shared_ptr<OverscanSplit> gates_cache::get_gate_texture(const void* command_queue, const TextureDesc& destination,
                                                            bool fit_height, const Request& request) {
  Snapshot snapshot;
  const OverscanPatchDefinition* shape = nullptr;
  int index = 0;
  {
    std::lock_guard guard(mutex_);
    take_unlocked(request);
    if (!bundle_) return nullptr;
    try {
      shape = &bundle_->find_shape(overscan_.gate_shape_id);
    } catch (const std::runtime_error& e) {
      KORVANTA_LOG("GateCache exception: %s", e.what());
      return nullptr;
    }
    const int count = count_of(shape->images);
    if (count == 0) return nullptr;
    const std::uint64_t seed = set_seed(*bundle_, shape->state.id, 0);
    // A static gate hashes the seed alone, so time plays no part and the picture stays the same
    // for the shape.
    index = overscan_.static_gate ? static_cast<int>(mix64(seed) % static_cast<std::uint64_t>(count))
                                  : frame_index(seed, frame_of(request.time), count);
    // Taken under the same lock as the choice of index, so bundle, settings and generation belong
    // together. The work below reads the snapshot and not the members, which another thread may
    // change.
    snapshot = {bundle_, overscan_, generation_};
  }

  const EncodedImage bytes = (*shape->images)[static_cast<std::size_t>(index)];
  if (bytes.empty()) return nullptr;
  const std::uint64_t key = gate_key(command_queue, destination, *snapshot.bundle, fit_height, index, bytes.size());
  const Identity identity{command_queue, destination.width, destination.height, fit_height, index, bytes.size(), -1};
  {
    std::lock_guard guard(mutex_);
    // Entries stored since a reset belong to other settings than the snapshot's.
    const auto found = gate_splits_.find(key);
    // The generation is tested as well, since another thread may have changed the settings after
    // the first lock was released.
    if (generation_ == snapshot.generation && found != gate_splits_.end() && found->second.identity == identity)
      return found->second.split;
  }

  std::shared_ptr<OverscanSplit> split;
  try {
    std::shared_ptr<TextureHolder> t = decode(command_queue, bytes);
    if (!t) return nullptr;
    t = fit_picture(t, destination, fit_height, snapshot);
    if (!t) return nullptr;
    // Flipping comes before the crops, so the left piece is the left edge of the picture as shown.
    if (snapshot.overscan.flip) t = TextureHolder::Flip(t, flip_horizontal, t->get_pixel_format());
    if (snapshot.overscan.gate_defocus.value > 0.0f) {
      const float reference = static_cast<float>(shape->state.reference_size);
      // Scales the radius from the shape's reference size to the actual texture. A remapped value
      // of 10 with reference 2000 on a 1000 x 800 texture is divided by max(2, 2.5), giving 4, so
      // the blur looks alike at different resolutions.
      const float radius = remap_range(snapshot.overscan.gate_defocus, false) /
                           std::max(reference / static_cast<float>(t->get_width()),
                                    reference / static_cast<float>(t->get_height()));
      FastBlur(t->get_command_queue(), nullptr, nullptr, radius, defocus_blur_kind, false, "").process(t, t);
    }
    const TextureDesc d = t->get_desc();
    const float width = static_cast<float>(d.width);
    // Rounds the cut down to a whole texel: a width of 1001 gives 750 / 1001 rather than 0.75, so
    // the side pieces start on texel borders. u is the remaining share, trimmed from both ends of
    // the top and bottom pieces so that they do not overlap the sides.
    const float c = static_cast<float>(static_cast<std::size_t>(std::floor(0.75f * width))) / width;
    const float u = 1.0f - c;
    split = std::make_shared<OverscanSplit>();
    split->desc = d;
    split->left = TextureHolder::Crop(t, 0.0f, c, 0.0f, 0.0f);
    split->right = TextureHolder::Crop(t, c, 0.0f, 0.0f, 0.0f);
    split->top = TextureHolder::Crop(t, u, u, 0.0f, 0.75f);
    split->bottom = TextureHolder::Crop(t, u, u, 0.75f, 0.0f);
  } catch (const std::runtime_error& e) {
    KORVANTA_LOG("GateCache exception: %s", e.what());
    return nullptr;
  }

  return store(gate_splits_, key, identity, split, snapshot.generation);
}

// Follows the same steps as get_gate_texture, but yields one blurred texture for one side. The
// side affects only the index, so both sides share an entry whenever they use the same picture.
std::shared_ptr<PerfSplit> gates_cache::get_perforation_texture(const void* command_queue,
                                                               const TextureDesc& destination, bool fit_height,
                                                               const Request& request, int side) {
  Snapshot snapshot;
  const GateImageSet* set = nullptr;
  int index = 0;
  {
    std::lock_guard guard(mutex_);
    take_unlocked(request);
    if (!bundle_) return nullptr;
    set = perforation_set(*bundle_, overscan_.perforation_mode);
    const int count = count_of(set);
    if (count == 0) return nullptr;
    const std::int64_t frame = frame_of(request.time);
    const std::uint64_t seed = set_seed(*bundle_, overscan_.perforation_mode == 0 ? "negative" : "positive", 1);
    const int left = frame_index(seed, frame, count);
    // The right strip shows another picture than the left one of the same frame.
    index = side == 0 || count < 2
                ? left
                : (left + 1 + static_cast<int>(mix64(seed ^ mix64(word_of(frame)) ^ 0x5249474854ull) %
                                               static_cast<std::uint64_t>(count - 1))) %
                      count;
    snapshot = {bundle_, overscan_, generation_};
  }

  const EncodedImage bytes = (*set)[static_cast<std::size_t>(index)];
  if (bytes.empty()) return nullptr;
  const int mode = snapshot.overscan.perforation_mode;
  const std::uint64_t key =
      perforation_key(command_queue, destination, *snapshot.bundle, fit_height, index, bytes.size(), mode);
  // The last field is 0 or 1 for the perforation mode; gate splits carry -1 there.
  const Identity identity{command_queue, destination.width, destination.height, fit_height, index, bytes.size(),
                          mode == 0 ? 0 : 1};
  {
    std::lock_guard guard(mutex_);
    const auto found = perforation_splits_.find(key);
    if (generation_ == snapshot.generation && found != perforation_splits_.end() &&
        found->second.identity == identity)
      return found->second.split;
  }

  std::shared_ptr<TextureHolder> t = decode(command_queue, bytes);
  if (!t) return nullptr;
  auto split = std::make_shared<PerfSplit>();
  split->texture = fit_picture(t, destination, fit_height, snapshot);
  if (split->texture) {
    // The blur works in place, which is possible because the texture was made in this call and is
    // not in the cache yet.
    FastBlur(split->texture->get_command_queue(), nullptr, nullptr, perforation_blur_radius, perforation_blur_kind,
             false, "")
        .process(split->texture, split->texture);
  }

  return store(perforation_splits_, key, identity, split, snapshot.generation);
}

}  // namespace impl

impl::gates_cache& get_gates_cache() {
  // Never destroyed: its textures would outlive the devices, which unload releases first.
  static impl::gates_cache* const cache = new impl::gates_cache;
  return *cache;
}

}  // namespace korvanta

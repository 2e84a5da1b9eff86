/*
 * Keeps decoded patch textures, and the random choices of frozen patches, under numeric keys so
 * that later frames can reuse them. A texture lookup goes from the key to the stored texture, then
 * to the list of known failures, and only then to decoding. Each cache guards its maps with a
 * mutex.
 */
#include <korvanta/kernels/patch_cache.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include <korvanta/common/hash.h>
#include <korvanta/common/log.h>
#include <korvanta/gpu/texture_input.h>

namespace korvanta {

namespace impl {

namespace {

// Drops the fraction, so 35.2 and 35.9 share a key; negative, infinite and NaN values count as 0.
std::uint64_t truncated(float v) { return std::isfinite(v) && v > 0.0f ? static_cast<std::uint64_t>(v) : 0; }

}  // namespace

std::uint64_t patch_cache::texture_key(const void* command_queue, const states::PatchImage& image, std::size_t index) {
  const std::uint64_t h = fnv1a64_add(fnv1a64_offset_basis, image.type_hash);
  // The queue's address is part of the key, so each command queue gets its own texture of the same
  // image.
  return reinterpret_cast<std::uintptr_t>(command_queue) + h + 100ull * index + 100'000'000ull * image.data.size() + 1'000'000ull * image.width + 10'000ull * image.height;
}

std::shared_ptr<TextureHolder> patch_cache::get_texture(const void* command_queue, const PatchBundle::Image& image,
                                                        std::size_t index) {
  if (!image || image->data.empty()) return nullptr;
  const std::uint64_t key = texture_key(command_queue, *image, index);
  {
    std::lock_guard guard(mutex_);
    if (const auto found = textures_.find(key); found != textures_.end()) return found->second;
    if (failed_.contains(key)) return nullptr;
    // Counts attempts, failed ones included. The lock is released after this, so a slow decode
    // does not block other threads; two threads may then decode the same image, and the later one
    // replaces the stored texture.
    ++decodes_;
  }
  try {
    korvanta::TextureInput input(command_queue, TextureDesc::rgba_float);
    if (const Error e = input.load_from_image(image->data); e) {
      KORVANTA_LOG(" **** patch_cache PATCH cache error: image buffer is not VALID. message = %s", e.message().c_str());
      std::lock_guard guard(mutex_);
      // A buffer that cannot be decoded is remembered, so it is not decoded and logged again for
      // every frame until clear().
      failed_.insert(key);
      return nullptr;
    }
    std::lock_guard guard(mutex_);
    auto& stored = textures_[key];
    stored = input.get_texture();
    return stored;
  } catch (const std::exception& e) {
    // A texture that could not be made is not remembered as bad: memory may come back.
    KORVANTA_LOG(" **** patch_cache PATCH cache exception: %s", e.what());
    return nullptr;
  }
}

void patch_cache::clear() {
  std::lock_guard guard(mutex_);
  textures_.clear();
  failed_.clear();
}

std::size_t patch_cache::size() const {
  std::lock_guard guard(mutex_);
  return textures_.size();
}

std::uint64_t patch_cache::decodes() const {
  std::lock_guard guard(mutex_);
  return decodes_;
}

std::uint64_t patch_params_cache::key(const states::PatchState& settings, std::size_t slot) {
  // Slot 2 with scale 35.7, size balance 50 and negative balance 20 adds 2,000,000 + 350 + 50,000
  // + 200,000 to the hash of the id. Opacity and chromaticity are not in the key, so their changes
  // do not pick new patches.
  return fnv1a64(settings.id) + 1'000'000ull * slot + 10ull * truncated(settings.scale.value) +
         1'000ull * truncated(settings.size_balance.value) + 10'000ull * truncated(settings.negative_balance.value);
}

std::size_t patch_params_cache::get_value(std::size_t value, const states::PatchState& settings, std::size_t slot) {
  const std::uint64_t k = key(settings, slot);
  std::lock_guard guard(mutex_);
  // The first value stored under a key wins: a later call gets it back and its own value is
  // ignored.
  return values_.try_emplace(k, value).first->second;
}

PatchParams patch_params_cache::get_params(const PatchParams& block, const states::PatchState& settings,
                                           std::size_t slot) {
  const std::uint64_t k = key(settings, slot);
  std::lock_guard guard(mutex_);
  // Returns a copy, so the caller can adjust the block without changing the stored one.
  return params_.try_emplace(k, block).first->second;
}

}  // namespace impl

std::shared_ptr<impl::patch_cache> make_patch_cache() { return std::make_shared<impl::patch_cache>(); }

const std::shared_ptr<impl::patch_cache>& get_patch_cache() {
  // Never destroyed: its textures would outlive the devices, which unload releases first.
  static const auto* const cache = new std::shared_ptr<impl::patch_cache>(make_patch_cache());
  return *cache;
}

std::shared_ptr<impl::patch_params_cache> make_patch_params_cache() {
  return std::make_shared<impl::patch_params_cache>();
}

const std::shared_ptr<impl::patch_params_cache>& get_patch_params_cache() {
  static const std::shared_ptr<impl::patch_params_cache> cache = make_patch_params_cache();
  return cache;
}

}  // namespace korvanta

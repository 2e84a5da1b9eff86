#pragma once
// The two process-wide caches between the damage tiles and the patch kernels: the patch texture
// cache, which decodes a tile into a GPU texture the first time a command queue asks for it, and
// the patch parameters cache, which keeps the first random choices of a frozen damage kind (a
// slot's tile index and a patch's parameter block) for the life of the process.
//
// Each cache has one plain mutex, held for each lookup and each insertion and never while a tile
// is decoded. Both hand out copies (a shared pointer, a value), so a concurrent `clear` never takes
// anything away from a caller that holds it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

#include <korvanta/assets/patch_repository.h>
#include <korvanta/module/args/damage.h>
#include <korvanta/states/patch_state.h>

namespace korvanta {

class TextureHolder;

/// The parameter block of one patch, uploaded as it is (76 bytes).
using PatchParams = module::patch_overlay::Params;

namespace impl {

class patch_cache {
 public:
  patch_cache() = default;
  patch_cache(const patch_cache&) = delete;
  patch_cache& operator=(const patch_cache&) = delete;

  /// The tile's texture on the queue (float RGBA, the tile's own size), decoded on the first
  /// request for its key. Empty for an empty image or one without bytes, and for a tile that does
  /// not decode: that one is reported once and not decoded again until `clear`. Never throws.
  std::shared_ptr<TextureHolder> get_texture(const void* command_queue, const PatchBundle::Image& image,
                                             std::size_t index);
  /// Drops every stored texture and forgets the tiles that failed.
  void clear();

  /// q + h + 100 index + 100,000,000 bytes + 1,000,000 width + 10,000 height with wrap-around, q
  /// the queue's address and h the FNV-1a hash of the eight bytes of the image's kind hash.
  static std::uint64_t texture_key(const void* command_queue, const states::PatchImage& image, std::size_t index);

  /// Stored textures and decodes attempted so far, for tests.
  std::size_t size() const;
  std::uint64_t decodes() const;

 private:
  std::unordered_map<std::uint64_t, std::shared_ptr<TextureHolder>> textures_;
  std::unordered_set<std::uint64_t> failed_;
  std::uint64_t decodes_ = 0;
  mutable std::mutex mutex_;
};

class patch_params_cache {
 public:
  patch_params_cache() = default;
  patch_params_cache(const patch_params_cache&) = delete;
  patch_params_cache& operator=(const patch_params_cache&) = delete;

  /// The value stored for the kind's settings and slot; `value`, stored, on the first call.
  std::size_t get_value(std::size_t value, const states::PatchState& settings, std::size_t slot);
  /// The same for a whole parameter block.
  PatchParams get_params(const PatchParams& block, const states::PatchState& settings, std::size_t slot);

  /// hash(id) + 1,000,000 slot + 10 S + 1,000 Z + 10,000 N with wrap-around: S, Z and N the scale,
  /// size balance and negative balance values truncated toward zero (negative and non-finite
  /// values count as 0).
  static std::uint64_t key(const states::PatchState& settings, std::size_t slot);

 private:
  std::unordered_map<std::uint64_t, PatchParams> params_;
  std::unordered_map<std::uint64_t, std::uint64_t> values_;
  std::mutex mutex_;
};

}  // namespace impl

using patch_cache = impl::patch_cache;
using patch_params_cache = impl::patch_params_cache;

std::shared_ptr<impl::patch_cache> make_patch_cache();
/// The process-wide texture cache, made on the first call and kept to the end of the process.
const std::shared_ptr<impl::patch_cache>& get_patch_cache();

std::shared_ptr<impl::patch_params_cache> make_patch_params_cache();
/// The process-wide parameters cache, made on the first call; never emptied.
const std::shared_ptr<impl::patch_params_cache>& get_patch_params_cache();

}  // namespace korvanta
